/*
 * Turns the manifest's text into open file mappings. ReadVolumeManifest walks the lines and
 * ReadEntry makes one VolumeFile of each: a malformed line goes to RefuseInput, while a file that
 * can't be opened only drops its entry, so the result can be shorter than the manifest.
 */
#include "board/core/volume_manifest.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "board/core/machine.h"
#include "board/core/report.h"
#include "board/core/sanitizer.h"

namespace board {
namespace {

constexpr const char* kProcessorFolder = kSanitized ? "sanitize" : "x86_64";

std::optional<EFI_GUID> ParseGuid(const std::string& text) {
  EFI_GUID guid{};
  UINT8* const tail = guid.Data4;
  // Stays 0 unless sscanf gets through all eleven fields to %n, which stores the count of
  // characters read. Comparing it with the text's size also refuses anything after the GUID.
  int length = 0;
  std::sscanf(text.c_str(), "%8x-%4hx-%4hx-%2hhx%2hhx-%2hhx%2hhx%2hhx%2hhx%2hhx%2hhx%n", &guid.Data1, &guid.Data2,
              &guid.Data3, tail, tail + 1, tail + 2, tail + 3, tail + 4, tail + 5, tail + 6, tail + 7, &length);
  return length != 0 && length == std::ssize(text) ? std::optional(guid) : std::nullopt;
}

std::optional<EFI_FV_FILETYPE> ParseType(std::string_view word) {
  if (word == "application") return EFI_FV_FILETYPE_APPLICATION;
  if (word == "driver") return EFI_FV_FILETYPE_DRIVER;
  if (word == "data") return EFI_FV_FILETYPE_RAW;
  return std::nullopt;
}

std::optional<VolumeFile> ReadEntry(const std::filesystem::path& images, const std::string& line) {
  std::istringstream words(line);
  std::string guid_word, type_word, name;
  // A missing word stays empty, and the check below refuses it.
  words >> guid_word >> type_word >> name;
  const std::optional<EFI_GUID> guid = ParseGuid(guid_word);
  const std::optional<EFI_FV_FILETYPE> type = ParseType(type_word);
  if (!guid || !type || name.empty()) RefuseInput("not a file of a firmware volume: " + line);

  VolumeFile file{*guid, *type, name, std::nullopt, {}, std::nullopt};
  // Only images differ between builds, so data files and their headers lie directly in `images`.
  const std::filesystem::path own_folder = *type == EFI_FV_FILETYPE_RAW ? images : images / kProcessorFolder;
  if (*type != EFI_FV_FILETYPE_RAW) {
    file.image = MappedFile::Open(own_folder / (name + ".efi"));
    // An image that isn't built is dropped without a word; one that is there but lacks its header
    // is reported.
    if (!file.image) return std::nullopt;
  }
  file.header = MappedFile::Open(own_folder / (name + ".file_header"));
  if (!file.header) {
    ReportSkippedFile(name, "it has no header");
    return std::nullopt;
  }
  // Section paths are relative to `images`, even for an application or a driver.
  for (std::string path; words >> path;) {
    std::optional<MappedFile> section = MappedFile::Open(images / path);
    if (!section) return std::nullopt;
    file.raw_sections.push_back(std::move(*section));
  }
  return file;
}

}  // namespace

std::vector<VolumeFile> ReadVolumeManifest(const std::filesystem::path& images) {
  const std::filesystem::path path = images / "firmware_volume.txt";
  std::ifstream manifest(path);
  if (!manifest) RefuseInput("cannot read " + path.string());
  std::vector<VolumeFile> files;
  for (std::string line; std::getline(manifest, line);) {
    if (line.empty()) continue;
    if (std::optional<VolumeFile> file = ReadEntry(images, line)) files.push_back(std::move(*file));
  }
  return files;
}

void ReportSkippedFile(std::string_view name, std::string_view fault) {
  WriteDebugLog("board: the firmware volume's file " + std::string(name) + " is skipped: " + std::string(fault) + "\n");
}

}  // namespace board
