// ConnectController and DisconnectController.

#include <algorithm>
#include <unordered_set>

#include "board/core/events.h"
#include "board/core/handles.h"
#include "lib/device_path/device_path.h"
#include "uefi/driver_model.h"

namespace board {
namespace {

using Handles = std::vector<EFI_HANDLE>;
using Open = EFI_OPEN_PROTOCOL_INFORMATION_ENTRY;

// Keeps the first of each handle, and only those that are still there.
Handles Distinct(Handles handles) {
  std::unordered_set<EFI_HANDLE> seen;
  std::erase_if(handles, [&](EFI_HANDLE handle) { return !FindHandle(handle) || !seen.insert(handle).second; });
  return handles;
}

// The `field` of each open on `controller` that has `attribute`, and that `agent` made unless that is null.
Handles Openers(EFI_HANDLE controller, UINT32 attribute, EFI_HANDLE agent, EFI_HANDLE Open::* field) {
  const Handle* handle = FindHandle(controller);
  if (handle == nullptr) return {};
  Handles found;
  for (const Interface& interface : handle->interfaces) {
    for (const Open& open : interface.opens) {
      if ((open.Attributes & attribute) != 0 && (!agent || open.AgentHandle == agent)) found.push_back(open.*field);
    }
  }
  return Distinct(std::move(found));
}

Handles DriversOf(EFI_HANDLE controller, EFI_HANDLE only) {
  return Openers(controller, EFI_OPEN_PROTOCOL_BY_DRIVER, only, &Open::AgentHandle);
}

Handles ChildrenOf(EFI_HANDLE controller, EFI_HANDLE driver) {
  return Openers(controller, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER, driver, &Open::ControllerHandle);
}

// The handles of the driver bindings in the order in which they get to try a controller.
class DriverRanking {
 public:
  // `image` may also be the handle of a binding.
  void AddImage(EFI_HANDLE image) {
    ranked_.push_back(image);
    for (const auto& [serial, interface] : InterfacesOf(EFI_DRIVER_BINDING_PROTOCOL_GUID)) {
      const auto* binding = static_cast<const EFI_DRIVER_BINDING_PROTOCOL*>(interface->pointer);
      if (binding != nullptr && binding->ImageHandle == image) ranked_.push_back(interface->handle);
    }
  }

  // Adds the handles that have a `Protocol`, from the highest version down.
  template <typename Protocol, typename GetVersion>
  void AddByVersion(GetVersion version) {
    std::multimap<UINT32, EFI_HANDLE, std::greater<>> found;
    for (const auto& [serial, interface] : InterfacesOf(Protocol::kGuid)) {
      if (auto* protocol = static_cast<Protocol*>(interface->pointer)) {
        found.emplace(version(protocol), interface->handle);
      }
    }
    for (const auto& [rank, handle] : found) ranked_.push_back(handle);
  }

  Handles Take() { return Distinct(std::move(ranked_)); }

 private:
  Handles ranked_;
};

Handles RankDrivers(EFI_HANDLE controller, const EFI_HANDLE* preferred) {
  DriverRanking ranking;
  for (; preferred != nullptr && *preferred != nullptr; ++preferred) ranking.AddImage(*preferred);

  if (const auto& platforms = InterfacesOf(EFI_PLATFORM_DRIVER_OVERRIDE_PROTOCOL_GUID); !platforms.empty()) {
    auto* platform = static_cast<EFI_PLATFORM_DRIVER_OVERRIDE_PROTOCOL*>(platforms.begin()->second->pointer);
    for (EFI_HANDLE image{}; platform->GetDriver(platform, controller, &image) == EFI_SUCCESS;) ranking.AddImage(image);
  }
  ranking.AddByVersion<EFI_DRIVER_FAMILY_OVERRIDE_PROTOCOL>([](auto* family) { return family->GetVersion(family); });
  if (auto* bus = ProtocolOn<EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL>(controller)) {
    for (EFI_HANDLE image{}; bus->GetDriver(bus, &image) == EFI_SUCCESS;) ranking.AddImage(image);
  }
  ranking.AddByVersion<EFI_DRIVER_BINDING_PROTOCOL>([](auto* binding) { return binding->Version; });
  return ranking.Take();
}

// True if any driver started.
bool StartDrivers(EFI_HANDLE controller, Handles candidates, const EFI_DEVICE_PATH_PROTOCOL* remaining) {
  const EFI_TPL tpl = CurrentTpl();
  bool started = false;
  for (auto candidate = candidates.begin(); candidate != candidates.end();) {
    auto* binding = ProtocolOn<EFI_DRIVER_BINDING_PROTOCOL>(*candidate);
    if (binding == nullptr || EFI_ERROR(binding->Supported(binding, controller, remaining))) {
      ++candidate;
      continue;
    }
    started |= !EFI_ERROR(binding->Start(binding, controller, remaining));
    CheckTplAfter(tpl, "a driver's Start");
    // What this driver has installed may be what a better-ranked one lacked.
    candidates.erase(candidate);
    candidate = candidates.begin();
  }
  return started;
}

void ConnectChildren(EFI_HANDLE controller, std::unordered_set<EFI_HANDLE>& visited) {
  for (EFI_HANDLE child : ChildrenOf(controller, nullptr)) {
    if (FindHandle(child) == nullptr || !visited.insert(child).second) continue;
    StartDrivers(child, RankDrivers(child, nullptr), nullptr);
    ConnectChildren(child, visited);
  }
}

EFI_STATUS EFIAPI ConnectController(EFI_HANDLE controller, const EFI_HANDLE* preferred,
                                    const EFI_DEVICE_PATH_PROTOCOL* remaining, BOOLEAN recursive) {
  CheckTpl(TPL_NOTIFY, "ConnectController");
  if (FindHandle(controller) == nullptr) return EFI_INVALID_PARAMETER;
  const bool started = StartDrivers(controller, RankDrivers(controller, preferred), remaining);
  if (recursive != 0) {
    std::unordered_set<EFI_HANDLE> visited{controller};
    ConnectChildren(controller, visited);
  }
  return started || (remaining != nullptr && DevNodeIsEndEntire(remaining)) ? EFI_SUCCESS : EFI_NOT_FOUND;
}

// Stops `child`, or all the driver's children if that is null, and then the driver itself if it has no other.
// EFI_NOT_STARTED if `child` is not one of this driver's.
EFI_STATUS StopDriver(EFI_HANDLE controller, EFI_HANDLE driver, EFI_HANDLE child) {
  auto* binding = ProtocolOn<EFI_DRIVER_BINDING_PROTOCOL>(driver);
  if (binding == nullptr) return EFI_INVALID_PARAMETER;
  Handles children = ChildrenOf(controller, driver);
  const size_t spared = child == nullptr ? 0 : std::erase_if(children, [=](EFI_HANDLE one) { return one != child; });
  if (child != nullptr && children.empty()) return EFI_NOT_STARTED;

  const EFI_TPL tpl = CurrentTpl();
  EFI_STATUS status = EFI_SUCCESS;
  if (!children.empty()) status = binding->Stop(binding, controller, children.size(), children.data());
  if (!EFI_ERROR(status) && spared == 0) status = binding->Stop(binding, controller, 0, nullptr);
  CheckTplAfter(tpl, "a driver's Stop");
  return EFI_ERROR(status) ? EFI_DEVICE_ERROR : EFI_SUCCESS;
}

EFI_STATUS EFIAPI DisconnectController(EFI_HANDLE controller, EFI_HANDLE driver, EFI_HANDLE child) {
  CheckTpl(TPL_NOTIFY, "DisconnectController");
  if (!FindHandle(controller) || (driver && !FindHandle(driver)) || (child && !FindHandle(child))) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_STATUS result = EFI_SUCCESS;
  for (EFI_HANDLE manager : DriversOf(controller, driver)) {
    // Stopping one driver takes down those that stood on it.
    if (DriversOf(controller, manager).empty()) continue;
    const EFI_STATUS status = StopDriver(controller, manager, child);
    if (EFI_ERROR(status) && status != EFI_NOT_STARTED) result = status;
  }
  return result;
}

}  // namespace

void StartConnecting(EFI_BOOT_SERVICES& services) {
  services.ConnectController = ConnectController;
  services.DisconnectController = DisconnectController;
}

}  // namespace board
