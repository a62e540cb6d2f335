// Knobstore: the driver that serves the platform's configuration values. It cannot be unloaded.

#include "knobstore/format.h"
#include "knobstore/protocols.h"
#include "lib/services/firmware_volume.h"
#include "lib/services/image.h"
#include "lib/services/platform.h"
#include "lib/services/protocol.h"

namespace knobstore {
namespace {

Result<Bytes> PcdDatabaseLocateDxe() {
  return FvReadSection(FvHandleOfImage(gImageHandle), PCD_DRIVER_ID_GUID, EFI_SECTION_RAW, 0);
}

Result<Database> LoadDatabase() {
  const Bytes section = TRY(PcdDatabaseLocateDxe());
  EFI_HOB_GUID_TYPE* earlier = HobLibFirstGuided(PEI_PCD_DATABASE_HOB_GUID);
  return PcdDatabaseBuild(section, earlier != nullptr ? HobData(*earlier) : MutableByteSpan());
}

void EFIAPI PcdVariableLockNotify(EFI_EVENT /*event*/, void* store) {
  auto* locker = FindProtocol<VARIABLE_LOCK_PROTOCOL>();
  if (locker != nullptr) static_cast<const Store*>(store)->PcdRequestVariableLocks(*locker);
}

Result<void> PcdDriverEntry() {
  // One database serves a machine: beside the firmware's own, this one would answer for tokens that aren't its.
  if (FindProtocol<PCD_PROTOCOL>() != nullptr) {
    return RefuseStartBecause("the firmware already has a configuration database", EFI_ALREADY_STARTED);
  }
  // The database comes with the driver in the firmware volume; started from anywhere else, it has none.
  Result<Database> database = LoadDatabase();
  if (database.Status() == EFI_NOT_FOUND) return RefuseStart("firmware volume that holds its database");
  if (!database && database.Status() != EFI_OUT_OF_RESOURCES) {
    return RefuseStartBecause("its database can't be read", database.Status());
  }

  Owned<Store> store = TRY(Make<Store>(TRY(database)));
  Event locks =
      TRY(CreateProtocolNotifyEvent(VARIABLE_LOCK_PROTOCOL_GUID, TPL_CALLBACK, PcdVariableLockNotify, store.Get()));
  TRY(PublishStore(*store));

  // Both last until the boot services end.
  locks.Release();
  static_cast<void>(store.Release());
  return {};
}

constexpr Library kLibraries[] = {{HobListConstructor}};

}  // namespace
}  // namespace knobstore

constinit const ImageDefinition gImage = {.libraries = knobstore::kLibraries, .entry = knobstore::PcdDriverEntry};
