#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "board/core/executable.h"
#include "board/core/file_bytes.h"
#include "board/core/pages.h"
#include "board/core/report.h"
#include "uefi/pe_image.h"

namespace board {
namespace {

using Bytes = std::span<const uint8_t>;

constexpr size_t kFixedOptionalHeaderSize = offsetof(EFI_IMAGE_OPTIONAL_HEADER64, DataDirectory);
constexpr unsigned kRelocationTypeShift = 12;
constexpr UINT32 kHoldsCode = EFI_IMAGE_SCN_CNT_CODE | EFI_IMAGE_SCN_MEM_EXECUTE;
// Beyond this no address of a user process lies.
constexpr uint64_t kLowestNonCanonical = uint64_t{1} << 47;
// The format places an image on a boundary of 64 KiB.
constexpr uint64_t kImageBaseAlignment = uint64_t{64} << 10;

using Section = EFI_IMAGE_SECTION_HEADER;

struct Headers {
  EFI_IMAGE_FILE_HEADER file;
  EFI_IMAGE_OPTIONAL_HEADER64 optional;  // The directories that the file lacks are zero.
  uint64_t section_table;
  std::vector<Section> sections;
};

// The file is refused as damaged, and the debug log says why.
Error Refuse(std::string_view name, std::string_view reason) {
  WriteDebugLog("board: " + std::string(name) + " is refused: " + std::string(reason) + "\n");
  return Error(EFI_LOAD_ERROR);
}

// The part of the image that a section fills, and the part of that which its file gives; the rest is zero.
uint64_t SizeInImage(const Section& section) {
  return section.VirtualSize != 0 ? section.VirtualSize : section.SizeOfRawData;
}
uint64_t StoredSize(const Section& section) { return std::min<uint64_t>(SizeInImage(section), section.SizeOfRawData); }

class PeImage final : public Executable {
 public:
  ~PeImage() override {
    if (!memory.empty()) ReturnPages(memory);
  }
};

Result<Headers> ReadHeaders(Bytes file) {
  const Result<EFI_IMAGE_DOS_HEADER> dos = RecordAt<EFI_IMAGE_DOS_HEADER>(file, 0);
  if (!dos || dos->e_magic != EFI_IMAGE_DOS_SIGNATURE) return Error(EFI_UNSUPPORTED);
  uint64_t offset = dos->e_lfanew;
  if (TRY(RecordAt<UINT32>(file, offset)) != EFI_IMAGE_NT_SIGNATURE) return Error(EFI_UNSUPPORTED);
  offset += sizeof(UINT32);

  Headers headers{};
  headers.file = TRY(RecordAt<EFI_IMAGE_FILE_HEADER>(file, offset));
  offset += sizeof(headers.file);

  const Bytes optional = TRY(BytesAt(file, offset, headers.file.SizeOfOptionalHeader));
  if (optional.size() < kFixedOptionalHeaderSize) return Error(EFI_LOAD_ERROR);
  std::memcpy(&headers.optional, optional.data(), kFixedOptionalHeaderSize);
  const uint64_t directories =
      std::min<uint64_t>(headers.optional.NumberOfRvaAndSizes, EFI_IMAGE_NUMBER_OF_DIRECTORY_ENTRIES);
  const Bytes table = TRY(BytesAt(optional, kFixedOptionalHeaderSize, directories * sizeof(EFI_IMAGE_DATA_DIRECTORY)));
  std::memcpy(headers.optional.DataDirectory, table.data(), table.size());
  headers.section_table = offset + optional.size();

  const UINT16 subsystem = headers.optional.Subsystem;
  if (headers.optional.Magic != EFI_IMAGE_NT_OPTIONAL_HDR64_MAGIC || subsystem < EFI_IMAGE_SUBSYSTEM_EFI_APPLICATION ||
      subsystem > EFI_IMAGE_SUBSYSTEM_EFI_RUNTIME_DRIVER) {
    return Error(EFI_UNSUPPORTED);
  }
  const UINT32 entry = headers.optional.AddressOfEntryPoint;
  if (entry == 0 || entry >= headers.optional.SizeOfImage) return Error(EFI_LOAD_ERROR);
  const Bytes header_bytes = TRY(BytesAt(file, 0, headers.optional.SizeOfHeaders));
  for (size_t i = 0; i < headers.file.NumberOfSections; ++i) {
    headers.sections.push_back(TRY(RecordAt<Section>(header_bytes, headers.section_table + i * sizeof(Section))));
  }
  return headers;
}

// Each section lies inside the image, after the headers and the section before it, and its contents lie inside the
// file, after the headers and on FileAlignment.
Result<void> CheckPlaces(Bytes file, const Headers& headers, std::span<const Section> sections, std::string_view name) {
  const uint64_t image_size = headers.optional.SizeOfImage;
  const uint64_t headers_size = headers.optional.SizeOfHeaders;
  uint64_t free_from = headers_size;
  for (const Section& section : sections) {
    if (section.VirtualAddress < free_from) return Refuse(name, "its sections overlap each other or the headers");
    if (SizeInImage(section) > image_size - std::min<uint64_t>(image_size, section.VirtualAddress) ||
        section.VirtualAddress > image_size) {
      return Refuse(name, "a section lies outside the image");
    }
    free_from = section.VirtualAddress + SizeInImage(section);
    if (section.SizeOfRawData == 0) continue;
    if (section.PointerToRawData < headers_size) return Refuse(name, "a section's contents lie inside the headers");
    if (section.PointerToRawData % headers.optional.FileAlignment != 0) {
      return Refuse(name, "a section's contents are not aligned to FileAlignment");
    }
    if (!BytesAt(file, section.PointerToRawData, section.SizeOfRawData)) {
      return Refuse(name, "a section's contents lie outside the file");
    }
  }
  return {};
}

// A linker gives each section bytes of its own: one that reaches into the next's takes them for its own.
Result<void> CheckContentsApart(std::vector<Section> sections, std::string_view name) {
  std::ranges::sort(sections, {}, &Section::PointerToRawData);
  uint64_t free_from = 0;
  for (const Section& section : sections) {
    if (section.SizeOfRawData == 0) continue;
    if (section.PointerToRawData < free_from) return Refuse(name, "its sections' contents overlap in the file");
    free_from = uint64_t{section.PointerToRawData} + section.SizeOfRawData;
  }
  return {};
}

bool EntersCode(const Headers& headers) {
  const uint64_t entry = headers.optional.AddressOfEntryPoint;
  return std::ranges::any_of(headers.sections, [entry](const Section& section) {
    return (section.Characteristics & kHoldsCode) != 0 && entry >= section.VirtualAddress &&
           entry - section.VirtualAddress < StoredSize(section);
  });
}

// What the copy and the start rely on: the headers and each section lie inside the image and the file, no two of them
// overlap, in the image or in the file, and the entry point lies in what the file gives of a section of code.
Result<void> CheckLayout(Bytes file, const Headers& headers, std::string_view name) {
  if (headers.optional.SizeOfHeaders > headers.optional.SizeOfImage) {
    return Refuse(name, "its headers are larger than the image");
  }
  if (!std::has_single_bit(headers.optional.FileAlignment)) {
    return Refuse(name, "its FileAlignment is not a power of two");
  }
  std::vector<Section> sections = headers.sections;
  std::ranges::sort(sections, {}, &Section::VirtualAddress);
  TRY(CheckPlaces(file, headers, sections, name));
  TRY(CheckContentsApart(std::move(sections), name));
  if (!EntersCode(headers)) return Refuse(name, "its entry point lies outside the code that the file holds");
  return {};
}

Result<void> CopySections(Bytes file, const Headers& headers, std::span<uint8_t> image) {
  const size_t headers_size = headers.optional.SizeOfHeaders;
  std::ranges::copy(TRY(BytesAt(file, 0, headers_size)), TRY(BytesAt(image, 0, headers_size)).begin());
  for (const Section& section : headers.sections) {
    const std::span<uint8_t> target = TRY(BytesAt(image, section.VirtualAddress, SizeInImage(section)));
    if (section.SizeOfRawData == 0) continue;
    const Bytes stored = TRY(BytesAt(file, section.PointerToRawData, section.SizeOfRawData));
    std::ranges::copy(stored.first(StoredSize(section)), target.begin());
  }
  return {};
}

// Whether a relocation is in place, and if not, why the file is refused.
enum class Misplaced { kInPlace, kOutsideImage, kOffPage, kOutsideStoredData, kLeadsNowhere };

constexpr std::string_view ReasonFor(Misplaced misplaced) {
  switch (misplaced) {
    case Misplaced::kInPlace: break;
    case Misplaced::kOutsideImage: return "a relocation lies or leads outside the image";
    case Misplaced::kOffPage: return "a relocation block's page does not start on a page boundary";
    case Misplaced::kOutsideStoredData: return "a relocation lies outside what the file gives of its sections";
    case Misplaced::kLeadsNowhere: return "a relocation leads outside what the file gives of its sections";
  }
  return {};
}

// What the relocations of a file made by a linker touch and lead to. Each word lies in what the file gives of a
// section, never in a zero-filled tail or a gap. The address that it holds leads into the headers, into a section or
// just past its end, or just past the image's end; into a read-only section only as far as the file gives it, since
// code and constants are never zero-filled.
class RelocationReach {
 public:
  RelocationReach(const Headers& headers, std::span<uint8_t> image) : headers_(headers), image_(image) {}

  template <typename Word>
  Misplaced Add(uint64_t offset, uint64_t delta) const {
    if (!BytesAt(image_, offset, sizeof(Word))) return Misplaced::kOutsideImage;
    if (!IsStored(offset, sizeof(Word))) return Misplaced::kOutsideStoredData;
    Word stored = 0;
    std::memcpy(&stored, &image_[offset], sizeof(stored));
    const auto target = static_cast<Word>(stored - static_cast<Word>(headers_.optional.ImageBase));
    // One that leads outside shows that the file's addresses were not made for its ImageBase.
    if (target > image_.size()) return Misplaced::kOutsideImage;
    if (!MayLeadTo(target)) return Misplaced::kLeadsNowhere;
    const auto word = static_cast<Word>(stored + delta);
    std::memcpy(&image_[offset], &word, sizeof(word));
    return Misplaced::kInPlace;
  }

 private:
  bool IsStored(uint64_t offset, uint64_t size) const {
    return std::ranges::any_of(headers_.sections, [=](const Section& section) {
      return offset >= section.VirtualAddress && offset - section.VirtualAddress + size <= StoredSize(section);
    });
  }

  bool MayLeadTo(uint64_t target) const {
    if (target <= headers_.optional.SizeOfHeaders || target == image_.size()) return true;
    return std::ranges::any_of(headers_.sections, [=](const Section& section) {
      const bool writable = (section.Characteristics & EFI_IMAGE_SCN_MEM_WRITE) != 0;
      return target >= section.VirtualAddress &&
             target - section.VirtualAddress <= (writable ? SizeInImage(section) : StoredSize(section));
    });
  }

  const Headers& headers_;
  std::span<uint8_t> image_;
};

// A block's entries apply to one page, which lies in the image. A block of nothing but padding may name any place in
// the image, as some tools make one to stand for an image without relocations.
Result<Misplaced> RelocateBlock(const RelocationReach& reach, const EFI_IMAGE_BASE_RELOCATION& block, Bytes entries,
                                uint64_t delta) {
  const uint64_t page = block.VirtualAddress;
  for (size_t i = 0; i < entries.size(); i += sizeof(UINT16)) {
    const auto entry = TRY(RecordAt<UINT16>(entries, i));
    const unsigned type = entry >> kRelocationTypeShift;
    if (type != EFI_IMAGE_REL_BASED_ABSOLUTE && page % EFI_PAGE_SIZE != 0) return Misplaced::kOffPage;
    const uint64_t offset = page + (entry & EFI_PAGE_MASK);
    Misplaced misplaced = Misplaced::kInPlace;
    switch (type) {
      case EFI_IMAGE_REL_BASED_ABSOLUTE: break;
      case EFI_IMAGE_REL_BASED_HIGHLOW: misplaced = reach.Add<UINT32>(offset, delta); break;
      case EFI_IMAGE_REL_BASED_DIR64: misplaced = reach.Add<UINT64>(offset, delta); break;
      default: return Error(EFI_UNSUPPORTED);
    }
    if (misplaced != Misplaced::kInPlace) return misplaced;
  }
  return Misplaced::kInPlace;
}

Result<void> Relocate(const Headers& headers, std::span<uint8_t> image, std::string_view name) {
  const EFI_IMAGE_DATA_DIRECTORY directory = headers.optional.DataDirectory[EFI_IMAGE_DIRECTORY_ENTRY_BASERELOC];
  const uint64_t base = headers.optional.ImageBase;
  const uint64_t delta = reinterpret_cast<uintptr_t>(image.data()) - base;
  if (directory.Size == 0) {
    if (delta == 0) return {};
    return Refuse(name, "it has no relocations, and its ImageBase is not free");
  }
  const RelocationReach reach(headers, image);
  Bytes table = TRY(BytesAt(image, directory.VirtualAddress, directory.Size));
  while (!table.empty()) {
    const Result<EFI_IMAGE_BASE_RELOCATION> block = RecordAt<EFI_IMAGE_BASE_RELOCATION>(table, 0);
    if (!block || block->SizeOfBlock < sizeof(*block) || block->SizeOfBlock > table.size() ||
        block->SizeOfBlock % sizeof(UINT16) != 0) {
      return Refuse(name, "its relocation table is damaged");
    }
    if (block->VirtualAddress >= image.size()) return Refuse(name, ReasonFor(Misplaced::kOutsideImage));
    const Bytes entries = table.subspan(sizeof(*block), block->SizeOfBlock - sizeof(*block));
    const Misplaced misplaced = TRY(RelocateBlock(reach, *block, entries, delta));
    if (misplaced != Misplaced::kInPlace) return Refuse(name, ReasonFor(misplaced));
    table = table.subspan(block->SizeOfBlock);
  }
  return {};
}

}  // namespace

Result<std::unique_ptr<Executable>> LoadPe(Bytes file, std::string_view name) {
  const Headers headers = TRY(ReadHeaders(file));
  TRY(CheckLayout(file, headers, name));
  auto image = std::make_unique<PeImage>();
  image->kind = static_cast<ImageKind>(headers.optional.Subsystem);

  // An image without relocations runs only at its ImageBase.
  const size_t size = headers.optional.SizeOfImage;
  const uint64_t base = headers.optional.ImageBase;
  const bool fixed = (headers.file.Characteristics & EFI_IMAGE_FILE_RELOCS_STRIPPED) != 0 ||
                     headers.optional.DataDirectory[EFI_IMAGE_DIRECTORY_ENTRY_BASERELOC].Size == 0;
  if (base % kImageBaseAlignment != 0) return Refuse(name, "its ImageBase is not a multiple of 64 KiB");
  if (base >= kLowestNonCanonical || size > kLowestNonCanonical - base) {
    return Refuse(name, "its ImageBase is no address that an image can have");
  }
  const EFI_MEMORY_TYPE type = CodeType(image->kind);
  const std::span<uint8_t> pages = fixed ? TakePagesAt(type, size, base) : TakePages(type, size);
  if (pages.empty() && fixed) return Refuse(name, "it has no relocations, and its ImageBase is not free");
  if (pages.empty()) return Error(EFI_OUT_OF_RESOURCES);
  image->memory = pages.first(size);

  PreparePages(pages);
  std::memset(pages.data(), 0, pages.size());
  TRY(CopySections(file, headers, image->memory));
  TRY(Relocate(headers, image->memory, name));
  // Only now, so that a damaged image for another processor is refused for its damage, as one for this one is.
  if (headers.file.Machine != EFI_IMAGE_MACHINE_X64) return Error(EFI_UNSUPPORTED);
  image->entry = reinterpret_cast<EFI_IMAGE_ENTRY_POINT>(&pages[headers.optional.AddressOfEntryPoint]);
  return std::unique_ptr<Executable>(std::move(image));
}

}  // namespace board
