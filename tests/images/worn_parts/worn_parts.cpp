// Makes the machine faulty: a variable whose name ends in "Worn" cannot be read, the clock cannot be read, and the root
// of the second volume, if there is one, opens nothing for writing.
#include "lib/base/text.h"
#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "uefi/file.h"

namespace {

constinit decltype(EFI_RUNTIME_SERVICES::GetVariable) gGetVariable = nullptr;
constinit decltype(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::OpenVolume) gOpenVolume = nullptr;
constinit decltype(EFI_FILE_PROTOCOL::Open) gOpenFile = nullptr;

EFI_STATUS EFIAPI GetVariable(const CHAR16* name, const EFI_GUID* vendor, UINT32* attributes, UINTN* size, void* data) {
  return TextView(name).ends_with(u"Worn") ? EFI_DEVICE_ERROR : gGetVariable(name, vendor, attributes, size, data);
}

EFI_STATUS EFIAPI GetTime(EFI_TIME* /*time*/, EFI_TIME_CAPABILITIES* /*capabilities*/) { return EFI_DEVICE_ERROR; }

EFI_STATUS EFIAPI Open(EFI_FILE_PROTOCOL* self, EFI_FILE_PROTOCOL** file, const CHAR16* name, UINT64 mode,
                       UINT64 attributes) {
  return (mode & EFI_FILE_MODE_WRITE) != 0 ? EFI_WRITE_PROTECTED : gOpenFile(self, file, name, mode, attributes);
}

EFI_STATUS EFIAPI OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* self, EFI_FILE_PROTOCOL** root) {
  const EFI_STATUS status = gOpenVolume(self, root);
  if (!EFI_ERROR(status)) gOpenFile = std::exchange((*root)->Open, Open);
  return status;
}

Result<void> Start() {
  gGetVariable = std::exchange(gRT->GetVariable, GetVariable);
  gRT->GetTime = GetTime;
  const Vector<EFI_HANDLE> volumes = TRY(HandlesWith(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID));
  if (volumes.size() < 2) return {};
  gOpenVolume = std::exchange(TRY(HandleProtocol<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(volumes[1]))->OpenVolume, OpenVolume);
  return {};
}

}  // namespace

constinit const ImageDefinition gImage = {.entry = Start};
