// Who manages and who made whom, as the firmware's records of opened protocols tell.
#pragma once

#include <span>

#include "lib/base/function_ref.h"
#include "lib/base/vector.h"

namespace shell {

using HandleList = std::span<const EFI_HANDLE>;

// What a driver is asked about: itself, one of its controllers, or a child that it made of that.
struct DriverTarget {
  EFI_HANDLE driver = nullptr;
  EFI_HANDLE controller = nullptr;
  EFI_HANDLE child = nullptr;
};

// The handle database at one moment. It is read once, and from then on a question costs a binary search. A list holds
// each handle once, in the database's order, and lasts as long as the snapshot.
class HandleRelations {
 public:
  static Result<HandleRelations> Take();

  HandleList Handles() const { return handles_; }
  // The drivers that manage a controller.
  HandleList DriversOf(EFI_HANDLE controller) const { return drivers_.Find({controller}); }
  HandleList ControllersOf(EFI_HANDLE driver) const { return controllers_.Find({driver}); }
  HandleList ParentsOf(EFI_HANDLE controller) const { return parents_.Find({controller}); }
  // What one driver made of a controller.
  HandleList ChildrenOf(EFI_HANDLE controller, EFI_HANDLE driver) const { return children_.Find({controller, driver}); }
  // What all of its drivers made of it, driver by driver.
  HandleList ChildrenOf(EFI_HANDLE controller) const { return child_devices_.Find({controller}); }

  // Whether the handle has a driver or a parent; without a driver it has no children.
  bool IsController(EFI_HANDLE handle) const { return !DriversOf(handle).empty() || !ParentsOf(handle).empty(); }
  // Over all of a driver's controllers.
  size_t ChildCountOf(EFI_HANDLE driver) const;

  // Visits each of the controllers, and after it the children that the driver made of it, up to the first failure.
  Result<void> Walk(EFI_HANDLE driver, HandleList controllers, FunctionRef<Result<void>(DriverTarget)> visit) const;

 private:
  struct Key {
    EFI_HANDLE first;
    EFI_HANDLE second = nullptr;
    auto operator<=>(const Key&) const = default;
  };

  // Lists of handles under keys: filled in any order, then sealed, then read.
  class Relation {
   public:
    // A list is ordered by rank. Adding a key and rank again changes nothing.
    Result<void> Add(Key key, size_t rank, EFI_HANDLE handle) { return entries_.Append({key, rank, handle}); }
    Result<void> Seal();
    HandleList Find(Key key) const;

   private:
    struct Entry {
      Key key;
      size_t rank;
      EFI_HANDLE handle;
    };

    Vector<Entry> entries_;
    Vector<EFI_HANDLE> handles_;  // those of the entries, side by side
  };
  class Positions;

  Result<void> AddOpenersOf(size_t position, const Positions& positions);
  Result<void> GatherChildDevices(const Positions& positions);

  Vector<EFI_HANDLE> handles_;
  Relation drivers_;
  Relation controllers_;
  Relation parents_;
  Relation children_;
  Relation child_devices_;
};

// The handles that carry any of the protocols, each once, at its first place.
Result<Vector<EFI_HANDLE>> HandleParsingListByProtocols(std::initializer_list<EFI_GUID> protocols);

}  // namespace shell
