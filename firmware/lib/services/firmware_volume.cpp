#include "lib/services/firmware_volume.h"

#include "lib/base/integer.h"
#include "lib/services/protocol.h"
#include "uefi/loaded_image.h"

namespace {

using FileNode = MEDIA_FW_VOL_FILEPATH_DEVICE_PATH;

Result<Bytes> ReadSection(EFI_FIRMWARE_VOLUME2_PROTOCOL* volume, const EFI_GUID& file, EFI_SECTION_TYPE type,
                          UINTN instance) {
  void* section = nullptr;
  UINTN size = 0;
  UINT32 authentication = 0;
  TRY(volume->ReadSection(volume, &file, type, instance, &section, &size, &authentication));
  return Bytes::Adopt(static_cast<UINT8*>(section), size);
}

}  // namespace

EFI_HANDLE FvHandleOfImage(EFI_HANDLE image) {
  const Result<EFI_LOADED_IMAGE_PROTOCOL*> loaded_image = HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(image);
  ASSERT_EFI_ERROR(loaded_image.Status());
  return (*loaded_image)->DeviceHandle;
}

Result<Bytes> FvReadSection(EFI_HANDLE volume, const EFI_GUID& file, EFI_SECTION_TYPE type, UINTN instance) {
  auto* protocol = volume != nullptr ? FindProtocol<EFI_FIRMWARE_VOLUME2_PROTOCOL>(volume) : nullptr;
  if (protocol == nullptr) return Error(EFI_NOT_FOUND);
  Result<Bytes> section = ReadSection(protocol, file, type, instance);
  if (!section && type == EFI_SECTION_TE) return ReadSection(protocol, file, EFI_SECTION_PE32, instance);
  return section;
}

Result<Bytes> FvReadSectionAnywhere(const EFI_GUID& file, EFI_SECTION_TYPE type, UINTN instance) {
  EFI_HANDLE own_volume = FvHandleOfImage(gImageHandle);
  if (Result<Bytes> section = FvReadSection(own_volume, file, type, instance)) return section;
  for (EFI_HANDLE volume : TRY(HandlesWith(EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID))) {
    if (volume == own_volume) continue;
    if (Result<Bytes> section = FvReadSection(volume, file, type, instance)) return section;
  }
  return Error(EFI_NOT_FOUND);
}

FileNode FvFilePathNodeInit(const EFI_GUID& file) {
  return {.Header = {MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_FILE_DP, {sizeof(FileNode), 0}}, .FvFileName = file};
}

std::optional<EFI_GUID> FvFilePathNodeName(const EFI_DEVICE_PATH_PROTOCOL* node) {
  if (node->Type != MEDIA_DEVICE_PATH || node->SubType != MEDIA_PIWG_FW_FILE_DP ||
      UnalignedRead16(node->Length) < sizeof(FileNode)) {
    return std::nullopt;
  }
  return UnalignedRead<EFI_GUID>(node + 1);
}
