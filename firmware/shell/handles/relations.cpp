#include "shell/handles/relations.h"

#include <algorithm>
#include <optional>

#include "lib/base/sort.h"
#include "lib/services/protocol.h"
#include "uefi/driver_model.h"

namespace shell {
namespace {

// What the firmware will not list counts as empty, unless memory was all that it lacked.
template <typename T>
Result<Vector<T>> OrEmpty(Result<Vector<T>> listed) {
  if (listed || listed.Status() == EFI_OUT_OF_RESOURCES) return listed;
  return Vector<T>();
}

}  // namespace

// Where each handle stands in the database.
class HandleRelations::Positions {
 public:
  static Result<Positions> Of(HandleList handles) {
    Positions positions;
    for (size_t i = 0; i < handles.size(); ++i) TRY(positions.places_.Append({handles[i], i}));
    Sort(positions.places_, [](const Place& first, const Place& second) { return first.handle < second.handle; });
    return positions;
  }

  // A record may name a handle that is gone.
  std::optional<size_t> Find(EFI_HANDLE handle) const {
    const Place* found = std::partition_point(places_.begin(), places_.end(),
                                              [handle](const Place& place) { return place.handle < handle; });
    if (found == places_.end() || found->handle != handle) return std::nullopt;
    return found->position;
  }

 private:
  struct Place {
    EFI_HANDLE handle;
    size_t position;
  };

  Vector<Place> places_;
};

Result<void> HandleRelations::Relation::Seal() {
  Sort(entries_, [](const Entry& first, const Entry& second) {
    return first.key != second.key ? first.key < second.key : first.rank < second.rank;
  });
  const Entry* end = std::unique(entries_.begin(), entries_.end(), [](const Entry& first, const Entry& second) {
    return first.key == second.key && first.rank == second.rank;
  });
  entries_.Truncate(static_cast<size_t>(end - entries_.begin()));
  for (const Entry& entry : entries_) TRY(handles_.Append(entry.handle));
  return {};
}

HandleList HandleRelations::Relation::Find(Key key) const {
  const Entry* first =
      std::partition_point(entries_.begin(), entries_.end(), [key](const Entry& entry) { return entry.key < key; });
  const Entry* end =
      std::partition_point(first, entries_.end(), [key](const Entry& entry) { return entry.key == key; });
  return handles_.Span().subspan(static_cast<size_t>(first - entries_.begin()), static_cast<size_t>(end - first));
}

Result<HandleRelations> HandleRelations::Take() {
  HandleRelations taken;
  taken.handles_ = TRY(EveryHandle());
  const Positions positions = TRY(Positions::Of(taken.handles_));
  for (size_t position = 0; position < taken.handles_.size(); ++position) TRY(taken.AddOpenersOf(position, positions));
  for (Relation* relation : {&taken.drivers_, &taken.controllers_, &taken.parents_, &taken.children_}) {
    TRY(relation->Seal());
  }
  TRY(taken.GatherChildDevices(positions));
  return taken;
}

Result<void> HandleRelations::AddOpenersOf(size_t position, const Positions& positions) {
  EFI_HANDLE controller = handles_[position];
  for (const EFI_GUID* protocol : TRY(OrEmpty(ProtocolsOn(controller)))) {
    for (const EFI_OPEN_PROTOCOL_INFORMATION_ENTRY& open : TRY(OrEmpty(OpenersOf(controller, *protocol)))) {
      if ((open.Attributes & (EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER)) == 0) continue;
      TRY(controllers_.Add({open.AgentHandle}, position, controller));
      const std::optional<size_t> agent = positions.Find(open.AgentHandle);
      if (agent && HasProtocol(open.AgentHandle, EFI_DRIVER_BINDING_PROTOCOL_GUID)) {
        TRY(drivers_.Add({controller}, *agent, open.AgentHandle));
      }

      const std::optional<size_t> child = positions.Find(open.ControllerHandle);
      if (!child || (open.Attributes & EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER) == 0) continue;
      TRY(children_.Add({controller, open.AgentHandle}, *child, open.ControllerHandle));
      if (open.ControllerHandle != controller) TRY(parents_.Add({open.ControllerHandle}, position, controller));
    }
  }
  return {};
}

Result<void> HandleRelations::GatherChildDevices(const Positions& positions) {
  // For each handle, the controller under which it was last listed: two drivers may share a child.
  Vector<EFI_HANDLE> listed_under = TRY(Vector<EFI_HANDLE>::WithSize(handles_.size()));
  size_t rank = 0;
  for (EFI_HANDLE controller : handles_) {
    for (EFI_HANDLE driver : DriversOf(controller)) {
      for (EFI_HANDLE child : ChildrenOf(controller, driver)) {
        if (std::exchange(listed_under[*positions.Find(child)], controller) == controller) continue;
        TRY(child_devices_.Add({controller}, rank++, child));
      }
    }
  }
  return child_devices_.Seal();
}

size_t HandleRelations::ChildCountOf(EFI_HANDLE driver) const {
  size_t count = 0;
  for (EFI_HANDLE controller : ControllersOf(driver)) count += ChildrenOf(controller, driver).size();
  return count;
}

Result<void> HandleRelations::Walk(EFI_HANDLE driver, HandleList controllers,
                                   FunctionRef<Result<void>(DriverTarget)> visit) const {
  for (EFI_HANDLE controller : controllers) {
    TRY(visit({driver, controller}));
    for (EFI_HANDLE child : ChildrenOf(controller, driver)) TRY(visit({driver, controller, child}));
  }
  return {};
}

Result<Vector<EFI_HANDLE>> HandleParsingListByProtocols(std::initializer_list<EFI_GUID> protocols) {
  Vector<EFI_HANDLE> handles;
  for (const EFI_GUID& protocol : protocols) {
    for (EFI_HANDLE handle : TRY(HandlesWith(protocol))) {
      if (!handles.Contains(handle)) TRY(handles.Append(handle));
    }
  }
  return handles;
}

}  // namespace shell
