// The list of the firmware volume's files, which the build writes to images/firmware_volume.txt. A line is
//
//   GUID application|driver|data NAME [RAW-SECTION-FILE...]
//
// The build writes each file's header, whose checksums the board checks, to NAME.file_header beside the board's build
// of the image, or for a data file in images/. A file that lacks one is skipped, as a damaged one is; only a file that
// the board is handed otherwise, as with --driver, goes without.
#pragma once

#include <string>
#include <string_view>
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
  std::optional<MappedFile> header;  // None for a file that goes unchecked.
};

// The files of the folder `images`, with this board's build of each image. A file that hasn't been built is left out.
// A manifest that is missing or malformed ends the process.
std::vector<VolumeFile> ReadVolumeManifest(const std::filesystem::path& images);

// Writes the one line that says why the volume goes without the file `name`.
void ReportSkippedFile(std::string_view name, std::string_view fault);

}  // namespace board
