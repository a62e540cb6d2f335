#include "lib/services/image.h"

#include "lib/base/debug.h"
#include "lib/services/protocol.h"
#include "uefi/loaded_image.h"

namespace {

EFI_STATUS ApplicationEntryPoint(EFI_HANDLE image, EFI_SYSTEM_TABLE* system_table) {
  CallLibraryConstructors(image, system_table);
  const EFI_STATUS status = gImage.entry().Status();
  CallLibraryDestructors();
  return status;
}

}  // namespace

void CallLibraryConstructors(EFI_HANDLE image, EFI_SYSTEM_TABLE* system_table) {
  ASSERT_EFI_ERROR(DebugOutputConstructor().Status());
  BootServicesTableConstructor(image, system_table);
  RuntimeServicesTableConstructor(system_table);
  for (const Library& library : gImage.libraries) {
    if (library.constructor != nullptr) ASSERT_EFI_ERROR(library.constructor().Status());
  }
}

void CallLibraryDestructors() {
  for (size_t i = gImage.libraries.size(); i-- > 0;) {
    if (gImage.libraries[i].destructor != nullptr) gImage.libraries[i].destructor();
  }
}

EFI_STATUS DriverImageEntryPoint(EFI_HANDLE image, EFI_SYSTEM_TABLE* system_table) {
  CallLibraryConstructors(image, system_table);
  if (gImage.unload != nullptr) {
    const Result<EFI_LOADED_IMAGE_PROTOCOL*> loaded_image = HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(image);
    ASSERT_EFI_ERROR(loaded_image.Status());
    (*loaded_image)->Unload = DriverImageUnloadHandler;
  }
  const EFI_STATUS status = gImage.entry().Status();
  if (EFI_ERROR(status)) CallLibraryDestructors();
  return status;
}

EFI_STATUS EFIAPI DriverImageUnloadHandler(EFI_HANDLE /*image*/) {
  const EFI_STATUS status = gImage.unload().Status();
  if (!EFI_ERROR(status)) CallLibraryDestructors();
  return status;
}

extern "C" [[gnu::visibility("default")]] EFI_STATUS EFIAPI EfiMain(EFI_HANDLE image, EFI_SYSTEM_TABLE* system_table) {
  if (system_table->Hdr.Revision < gImage.minimum_uefi_revision) return EFI_INCOMPATIBLE_VERSION;
  return gImage.is_application ? ApplicationEntryPoint(image, system_table)
                               : DriverImageEntryPoint(image, system_table);
}
