// The list of the firmware volume's files, which the build writes to images/firmware_volume.txt. A line is
//
//   GUID application|driver|data NAME [RAW-SECTION-FILE...]
//
// The build writes each file's header, whose checksums the board checks, to NAME.file_header beside the board's build
// of the image, or for a data file in images/. A file without one goes unchecked.
#pragma once

#include <string>
#include <vector>

#include "board/core/mapped_file.h"
#include "uefi/firmware_volume.h"

namespace board {

struct VolumeFile {
  EFI_GUID guid;
  EFI_FV_FILETYPE type;
  std::string name;
  std::optional<MappedFile> image;
  std::vector<MappedFile> raw_sections;
  std::optional<MappedFile> header;
};

// The files of the folder `images`, with this board's build of each image. A file that hasn't been built is left out.
// A manifest that is missing or malformed ends the process.
std::vector<VolumeFile> ReadVolumeManifest(const std::filesystem::path& images);

}  // namespace board
