// Files in firmware volumes: their sections, and the device-path nodes that name them.
#pragma once

#include <optional>

#include "lib/base/bytes.h"
#include "uefi/device_path.h"
#include "uefi/firmware_volume.h"

// The device that an image was loaded from; null for one that was loaded from memory.
EFI_HANDLE FvHandleOfImage(EFI_HANDLE image);

// A PE32 section stands in for a missing TE section. EFI_NOT_FOUND also when the handle is no volume.
Result<Bytes> FvReadSection(EFI_HANDLE volume, const EFI_GUID& file, EFI_SECTION_TYPE type, UINTN instance);
// From this image's own volume, or else from the first other one that has the section.
Result<Bytes> FvReadSectionAnywhere(const EFI_GUID& file, EFI_SECTION_TYPE type, UINTN instance);

MEDIA_FW_VOL_FILEPATH_DEVICE_PATH FvFilePathNodeInit(const EFI_GUID& file);
// None for a node of another kind, or one too short for the name.
std::optional<EFI_GUID> FvFilePathNodeName(const EFI_DEVICE_PATH_PROTOCOL* node);
