// Finding the image behind a path that names a device but no file, or a file of a firmware volume.
#pragma once

#include "lib/device_path/device_path.h"
#include "lib/services/loaded_image.h"
#include "uefi/pe_image.h"

namespace bootvane {

inline constexpr TextView kShellDescription = u"EFI Internal Shell";

// Reports that a loader is being loaded, and loads it under the boot policy.
Result<LoadedImage> LoadBootImage(DevicePathView path);

// The PE headers of a file on a file system. The fields up to the subsystem lie alike in both widths.
Result<EFI_IMAGE_NT_HEADERS64> ReadImageHeaders(EFI_HANDLE device, const CHAR16* file_name);
// Whether a file system's default file is an application that this processor can run. Fails for want of memory.
Result<bool> HasBootableDefaultFile(EFI_HANDLE device);

// The first file system at or below the path that has such a file.
Result<EFI_HANDLE> FindRemovableBootHandle(DevicePathView path);
Result<LoadedImage> LoadDefaultFile(EFI_HANDLE file_system);

bool VolumeHoldsFile(EFI_HANDLE volume, const EFI_GUID& file);
Result<DevicePath> PathOfVolumeFile(EFI_HANDLE volume, const EFI_GUID& file);

// Where the file that a path ends in is now. EFI_ALREADY_STARTED if the path is good as it stands, and
// EFI_UNSUPPORTED if it does not end in that file of a firmware volume.
Result<DevicePath> RefreshFvFilePath(DevicePathView path, const EFI_GUID& file);

}  // namespace bootvane
