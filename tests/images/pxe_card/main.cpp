// A card at PciRoot(0x7) that boots by PXE. Its server hands out the contents of the global variable PxeFile.

#include "lib/device_path/text.h"
#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "lib/services/variable.h"
#include "uefi/file.h"
#include "uefi/pxe_base_code.h"

namespace {

EFI_STATUS EFIAPI LoadFile(EFI_LOAD_FILE_PROTOCOL* /*self*/, const EFI_DEVICE_PATH_PROTOCOL* /*path*/,
                           BOOLEAN /*is_boot*/, UINTN* size, void* buffer) {
  return gRT->GetVariable(u"PxeFile", &EFI_GLOBAL_VARIABLE, nullptr, size, buffer);
}

constinit EFI_LOAD_FILE_PROTOCOL gLoader = {LoadFile};
constinit EFI_PXE_BASE_CODE_PROTOCOL gBaseCode = {};

Result<void> Start() {
  const EFI_DEVICE_PATH_PROTOCOL* path = TRY(TRY(DevPathParseText(u"PciRoot(7)")).Release());
  EFI_HANDLE handle = nullptr;
  return gBS->InstallMultipleProtocolInterfaces(&handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, path, &gLoader.kGuid, &gLoader,
                                                &gBaseCode.kGuid, &gBaseCode, nullptr);
}

}  // namespace

constinit const ImageDefinition gImage = {.entry = Start};
