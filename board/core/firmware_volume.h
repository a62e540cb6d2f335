// The read-only firmware volume that holds the images. Each of its files is a few files of the host.
#pragma once

#include <vector>

#include "board/core/device.h"
#include "board/core/image_source.h"
#include "board/core/volume_manifest.h"
#include "lib/base/served.h"

namespace board {

class FirmwareVolume final : public Device {
 public:
  explicit FirmwareVolume(std::vector<VolumeFile> files);

  void PowerOn() override;

  EFI_HANDLE handle() const { return handle_; }
  const VolumeFile* FindByName(std::string_view name) const;

  // Adds a file for as long as the process lasts, under a GUID that is made up for it.
  EFI_GUID AddImage(MappedFile image, EFI_FV_FILETYPE type);

  // The volume that serves `protocol`, or null if that is somebody else's.
  static FirmwareVolume* Behind(EFI_FIRMWARE_VOLUME2_PROTOCOL* protocol);
  Result<void> LendImage(const EFI_GUID& guid, ImageSource& source) const;

 private:
  Result<const VolumeFile*> Find(const EFI_GUID* guid) const;

  EFI_STATUS GetVolumeAttributes(EFI_FV_ATTRIBUTES* attributes);
  EFI_STATUS ReadFile(const EFI_GUID* guid, void** buffer, UINTN* size, EFI_FV_FILETYPE* type,
                      EFI_FV_FILE_ATTRIBUTES* attributes, UINT32* authentication);
  EFI_STATUS ReadSection(const EFI_GUID* guid, EFI_SECTION_TYPE type, UINTN instance, void** buffer, UINTN* size,
                         UINT32* authentication);
  EFI_STATUS GetNextFile(void* key, EFI_FV_FILETYPE* type, EFI_GUID* guid, EFI_FV_FILE_ATTRIBUTES* attributes,
                         UINTN* size);

  std::vector<VolumeFile> files_;
  Served<EFI_FIRMWARE_VOLUME2_PROTOCOL, FirmwareVolume> protocol_{{}, this};
  EFI_HANDLE handle_ = nullptr;
};

// Loads the image in the file `guid` of the volume on the handle `volume`, as a child of the board's own image.
Result<EFI_HANDLE> LoadFromVolume(EFI_HANDLE volume, const EFI_GUID& guid);

}  // namespace board
