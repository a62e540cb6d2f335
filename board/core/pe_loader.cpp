#include <algorithm>
#include <bit>
#include <cstring>
#include <expected>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/core/executable.h"
#include "board/core/file_bytes.h"
#include "board/core/pages.h"
#include "board/core/report.h"
#include "lib/base/bytes.h"
#include "uefi/pe_image.h"

namespace board {
namespace {

constexpr size_t kFixedOptionalHeaderSize = offsetof(EFI_IMAGE_OPTIONAL_HEADER64, DataDirectory);
constexpr unsigned kRelocationTypeShift = 12;
constexpr UINT32 kHoldsCode = EFI_IMAGE_SCN_CNT_CODE | EFI_IMAGE_SCN_MEM_EXECUTE;
constexpr UINT32 kAccess = kHoldsCode | EFI_IMAGE_SCN_MEM_WRITE;
// Beyond this no address of a user process lies.
constexpr uint64_t kLowestNonCanonical = uint64_t{1} << 47;
// The format places an image on a boundary of 64 KiB.
constexpr uint64_t kImageBaseAlignment = uint64_t{64} << 10;

using Section = EFI_IMAGE_SECTION_HEADER;

struct Headers {
  EFI_IMAGE_FILE_HEADER file;
  EFI_IMAGE_OPTIONAL_HEADER64 optional;  // The directories that the file lacks are zero.
  std::vector<Section> sections;
};

// Each fault that the loader refuses a file for. The first four are files that it doesn't load or has no room for, and
// the rest damage.
enum class Damage : uint8_t {
  kNotPe,
  kOtherSubsystem,
  kOtherProcessor,
  kNoRoom,
  kPeHeaderOutsideFile,
  kOptionalHeaderShort,
  kHeadersOutsideFile,
  kSectionTableOutsideHeaders,
  kHeadersLargerThanImage,
  kFileAlignment,
  kSectionAlignment,
  kSectionAlignmentBelowFileAlignment,
  kSectionsOverlap,
  kSectionOutsideImage,
  kSectionOffAlignment,
  kContentsInHeaders,
  kContentsOffAlignment,
  kContentsOutsideFile,
  kContentsOverlap,
  kEntryOutsideCode,
  kRelocationTableOutsideImage,
  kRelocationTableOutsideStoredData,
  kImageBaseOffAlignment,
  kImageBaseImpossible,
  kImageBaseNotFree,
  kBlockHeaderCut,
  kBlockSize,
  kBlockOffPage,
  kRelocationType,
  kRelocationOutsideImage,
  kRelocationOutsideStoredData,
  kRelocationLeadsNowhere,
};

struct Refusal {
  Damage damage;
  EFI_STATUS status;
  std::string_view reason;
};

// What LoadImage returns for each, and the reason that the debug log gives.
constexpr Refusal kRefusals[] = {
    {Damage::kNotPe, EFI_UNSUPPORTED, "it is not a PE32+ file"},
    {Damage::kOtherSubsystem, EFI_UNSUPPORTED, "it is not of a UEFI subsystem"},
    {Damage::kOtherProcessor, EFI_UNSUPPORTED, "it is for another processor"},
    {Damage::kNoRoom, EFI_OUT_OF_RESOURCES, "the board's memory has no room for its SizeOfImage"},
    {Damage::kPeHeaderOutsideFile, EFI_LOAD_ERROR, "its PE header lies outside the file"},
    {Damage::kOptionalHeaderShort, EFI_LOAD_ERROR, "its optional header is too short for its fields and directories"},
    {Damage::kHeadersOutsideFile, EFI_LOAD_ERROR, "its headers reach past the end of the file"},
    {Damage::kSectionTableOutsideHeaders, EFI_LOAD_ERROR, "its section table reaches past its headers"},
    {Damage::kHeadersLargerThanImage, EFI_LOAD_ERROR, "its headers are larger than the image"},
    {Damage::kFileAlignment, EFI_LOAD_ERROR, "its FileAlignment is not a power of two"},
    {Damage::kSectionAlignment, EFI_LOAD_ERROR, "its SectionAlignment is not a power of two"},
    {Damage::kSectionAlignmentBelowFileAlignment, EFI_LOAD_ERROR, "its SectionAlignment is below its FileAlignment"},
    {Damage::kSectionsOverlap, EFI_LOAD_ERROR, "its sections overlap each other or the headers"},
    {Damage::kSectionOutsideImage, EFI_LOAD_ERROR, "a section lies outside the image"},
    {Damage::kSectionOffAlignment, EFI_LOAD_ERROR, "a section's address is not aligned to SectionAlignment"},
    {Damage::kContentsInHeaders, EFI_LOAD_ERROR, "a section's contents lie inside the headers"},
    {Damage::kContentsOffAlignment, EFI_LOAD_ERROR, "a section's contents are not aligned to FileAlignment"},
    {Damage::kContentsOutsideFile, EFI_LOAD_ERROR, "a section's contents lie outside the file"},
    {Damage::kContentsOverlap, EFI_LOAD_ERROR, "its sections' contents overlap in the file"},
    {Damage::kEntryOutsideCode, EFI_LOAD_ERROR, "its entry point lies outside the code that the file holds"},
    {Damage::kRelocationTableOutsideImage, EFI_LOAD_ERROR, "its relocation table lies outside the image"},
    {Damage::kRelocationTableOutsideStoredData, EFI_LOAD_ERROR,
     "its relocation table reaches past what the file gives of its section"},
    {Damage::kImageBaseOffAlignment, EFI_LOAD_ERROR, "its ImageBase is not a multiple of 64 KiB"},
    {Damage::kImageBaseImpossible, EFI_LOAD_ERROR, "its ImageBase is no address that an image can have"},
    {Damage::kImageBaseNotFree, EFI_LOAD_ERROR, "it has no relocations, and its ImageBase is not free"},
    {Damage::kBlockHeaderCut, EFI_LOAD_ERROR, "its relocation table is damaged: it ends inside a block's header"},
    {Damage::kBlockSize, EFI_LOAD_ERROR,
     "its relocation table is damaged: a block's size is odd, under 8 or past its end"},
    {Damage::kBlockOffPage, EFI_LOAD_ERROR, "a relocation block's page does not start on a page boundary"},
    {Damage::kRelocationType, EFI_LOAD_ERROR, "a relocation is of a type that no image for this processor has"},
    {Damage::kRelocationOutsideImage, EFI_LOAD_ERROR, "a relocation lies or leads outside the image"},
    {Damage::kRelocationOutsideStoredData, EFI_LOAD_ERROR,
     "a relocation lies outside what the file gives of its sections"},
    {Damage::kRelocationLeadsNowhere, EFI_LOAD_ERROR, "a relocation leads outside what the file gives of its sections"},
};
static_assert(std::ranges::all_of(std::views::iota(size_t{0}, std::size(kRefusals)),
                                  [](size_t i) { return std::to_underlying(kRefusals[i].damage) == i; }),
              "a row for each damage, in the order of the enum");
static_assert(std::size(kRefusals) == std::to_underlying(Damage::kRelocationLeadsNowhere) + 1);

// The damage that a check found, if any.
using Found = std::optional<Damage>;
template <typename T>
using Checked = std::expected<T, Damage>;

// Writes the one line that names the file's damage, and fails with its status.
Error Refuse(std::string_view name, Damage damage) {
  const Refusal& refusal = kRefusals[std::to_underlying(damage)];
  WriteDebugLog("board: " + std::string(name) + " is refused: " + std::string(refusal.reason) + "\n");
  return Error(refusal.status);
}

// The part of the image that a section fills, and the part of that which its file gives; the rest is zero.
uint64_t SizeInImage(const Section& section) {
  return section.VirtualSize != 0 ? section.VirtualSize : section.SizeOfRawData;
}
uint64_t StoredSize(const Section& section) { return std::min<uint64_t>(SizeInImage(section), section.SizeOfRawData); }

bool IsStored(const Section& section, uint64_t offset, uint64_t size) {
  return offset >= section.VirtualAddress && offset - section.VirtualAddress + size <= StoredSize(section);
}

class PeImage final : public Executable {
 public:
  ~PeImage() override {
    if (!memory.empty()) ReturnPages(memory);
  }
};

// The headers, with the sections in the order of their addresses. The optional header's fields are read where they lie
// whatever its size, so that a file of another kind is told from a damaged one.
Checked<Headers> ReadHeaders(ByteSpan file) {
  const Result<EFI_IMAGE_DOS_HEADER> dos = RecordAt<EFI_IMAGE_DOS_HEADER>(file, 0);
  if (!dos || dos->e_magic != EFI_IMAGE_DOS_SIGNATURE) return std::unexpected(Damage::kNotPe);
  const uint64_t signature_at = dos->e_lfanew;
  const uint64_t file_header_at = signature_at + sizeof(UINT32);
  const uint64_t optional_at = file_header_at + sizeof(EFI_IMAGE_FILE_HEADER);
  const Result<UINT32> signature = RecordAt<UINT32>(file, signature_at);
  if (signature && *signature != EFI_IMAGE_NT_SIGNATURE) return std::unexpected(Damage::kNotPe);
  const Result<EFI_IMAGE_FILE_HEADER> file_header = RecordAt<EFI_IMAGE_FILE_HEADER>(file, file_header_at);
  const Result<ByteSpan> fields = BytesAt(file, optional_at, kFixedOptionalHeaderSize);
  if (!signature || !file_header || !fields) return std::unexpected(Damage::kPeHeaderOutsideFile);

  Headers headers{.file = *file_header};
  EFI_IMAGE_OPTIONAL_HEADER64& optional = headers.optional;
  std::memcpy(&optional, fields->data(), fields->size());
  if (optional.Magic != EFI_IMAGE_NT_OPTIONAL_HDR64_MAGIC) return std::unexpected(Damage::kNotPe);
  if (optional.Subsystem < EFI_IMAGE_SUBSYSTEM_EFI_APPLICATION ||
      optional.Subsystem > EFI_IMAGE_SUBSYSTEM_EFI_RUNTIME_DRIVER) {
    return std::unexpected(Damage::kOtherSubsystem);
  }
  const uint64_t directories = std::min<uint64_t>(optional.NumberOfRvaAndSizes, EFI_IMAGE_NUMBER_OF_DIRECTORY_ENTRIES);
  const uint64_t directories_size = directories * sizeof(EFI_IMAGE_DATA_DIRECTORY);
  if (headers.file.SizeOfOptionalHeader < kFixedOptionalHeaderSize + directories_size) {
    return std::unexpected(Damage::kOptionalHeaderShort);
  }
  if (optional.SizeOfHeaders > file.size()) return std::unexpected(Damage::kHeadersOutsideFile);
  const uint64_t section_table = optional_at + headers.file.SizeOfOptionalHeader;
  if (section_table + uint64_t{headers.file.NumberOfSections} * sizeof(Section) > optional.SizeOfHeaders) {
    return std::unexpected(Damage::kSectionTableOutsideHeaders);
  }

  // The section table lies in the file, so the directories before it do too. A file that ends with its optional header
  // has none, and nothing to take from that end.
  const ByteSpan stored_directories = file.subspan(optional_at + kFixedOptionalHeaderSize, directories_size);
  std::ranges::copy(stored_directories, reinterpret_cast<uint8_t*>(optional.DataDirectory));
  for (size_t i = 0; i < headers.file.NumberOfSections; ++i) {
    headers.sections.push_back(*RecordAt<Section>(file, section_table + i * sizeof(Section)));
  }
  std::ranges::sort(headers.sections, {}, &Section::VirtualAddress);
  return headers;
}

Found CheckSizes(ByteSpan /*file*/, const Headers& headers) {
  const EFI_IMAGE_OPTIONAL_HEADER64& optional = headers.optional;
  if (optional.SizeOfHeaders > optional.SizeOfImage) return Damage::kHeadersLargerThanImage;
  if (!std::has_single_bit(optional.FileAlignment)) return Damage::kFileAlignment;
  if (!std::has_single_bit(optional.SectionAlignment)) return Damage::kSectionAlignment;
  if (optional.SectionAlignment < optional.FileAlignment) return Damage::kSectionAlignmentBelowFileAlignment;
  return std::nullopt;
}

// A section starts on SectionAlignment; or at its own offset in the file, in a file laid out as it is loaded, where it
// may share a unit with the headers or another section; or else in the last unit of the one before it and with the same
// access, as the small sections that some tools add after linking do. Any other start shows a section moved away from
// where the image's own addresses lead.
bool StartsInPlace(const Section& section, const Section* before, uint64_t alignment) {
  const uint64_t unit = section.VirtualAddress & ~(alignment - 1);
  if (unit == section.VirtualAddress) return true;
  if (section.SizeOfRawData != 0 && section.VirtualAddress == section.PointerToRawData) return true;
  return before != nullptr && before->VirtualAddress + SizeInImage(*before) > unit &&
         (before->Characteristics & kAccess) == (section.Characteristics & kAccess);
}

// Each section lies inside the image, in its place, after the headers and the section before it, and its contents lie
// inside the file, after the headers and on FileAlignment.
Found CheckPlaces(ByteSpan file, const Headers& headers) {
  const uint64_t image_size = headers.optional.SizeOfImage;
  const uint64_t headers_size = headers.optional.SizeOfHeaders;
  const Section* before = nullptr;
  uint64_t free_from = headers_size;
  for (const Section& section : headers.sections) {
    if (section.VirtualAddress < free_from) return Damage::kSectionsOverlap;
    if (section.VirtualAddress > image_size || SizeInImage(section) > image_size - section.VirtualAddress) {
      return Damage::kSectionOutsideImage;
    }
    if (!StartsInPlace(section, before, headers.optional.SectionAlignment)) return Damage::kSectionOffAlignment;
    free_from = section.VirtualAddress + SizeInImage(section);
    before = &section;
    if (section.SizeOfRawData == 0) continue;
    if (section.PointerToRawData < headers_size) return Damage::kContentsInHeaders;
    if (section.PointerToRawData % headers.optional.FileAlignment != 0) return Damage::kContentsOffAlignment;
    if (!BytesAt(file, section.PointerToRawData, section.SizeOfRawData)) return Damage::kContentsOutsideFile;
  }
  return std::nullopt;
}

// A linker gives each section bytes of its own: one that reaches into the next's takes them for its own.
Found CheckContentsApart(ByteSpan /*file*/, const Headers& headers) {
  std::vector<Section> sections = headers.sections;
  std::ranges::sort(sections, {}, &Section::PointerToRawData);
  uint64_t free_from = 0;
  for (const Section& section : sections) {
    if (section.SizeOfRawData == 0) continue;
    if (section.PointerToRawData < free_from) return Damage::kContentsOverlap;
    free_from = uint64_t{section.PointerToRawData} + section.SizeOfRawData;
  }
  return std::nullopt;
}

Found CheckEntry(ByteSpan /*file*/, const Headers& headers) {
  const uint64_t entry = headers.optional.AddressOfEntryPoint;
  const bool enters_code = std::ranges::any_of(headers.sections, [entry](const Section& section) {
    return (section.Characteristics & kHoldsCode) != 0 && IsStored(section, entry, 1);
  });
  return enters_code ? std::nullopt : Found(Damage::kEntryOutsideCode);
}

// The relocation table lies whole in what the file gives of a section. Past that the image holds zeros, which read as
// padding, so the rest of the table would go unapplied.
Found CheckRelocationTable(ByteSpan /*file*/, const Headers& headers) {
  const EFI_IMAGE_DATA_DIRECTORY directory = headers.optional.DataDirectory[EFI_IMAGE_DIRECTORY_ENTRY_BASERELOC];
  if (directory.Size == 0) return std::nullopt;
  if (uint64_t{directory.VirtualAddress} + directory.Size > headers.optional.SizeOfImage) {
    return Damage::kRelocationTableOutsideImage;
  }
  const bool stored = std::ranges::any_of(headers.sections, [&](const Section& section) {
    return IsStored(section, directory.VirtualAddress, directory.Size);
  });
  return stored ? std::nullopt : Found(Damage::kRelocationTableOutsideStoredData);
}

Found CheckImageBase(ByteSpan /*file*/, const Headers& headers) {
  const uint64_t base = headers.optional.ImageBase;
  if (base % kImageBaseAlignment != 0) return Damage::kImageBaseOffAlignment;
  if (base >= kLowestNonCanonical || headers.optional.SizeOfImage > kLowestNonCanonical - base) {
    return Damage::kImageBaseImpossible;
  }
  return std::nullopt;
}

// What the copy, the relocation and the start rely on, in order: the headers and each section lie inside the image and
// the file, no two of them overlap, in the image or in the file, the entry point lies in what the file gives of a
// section of code, the relocation table in what it gives of any, and the image can be placed.
constexpr Found (*kLayoutChecks[])(ByteSpan file, const Headers& headers) = {
    CheckSizes, CheckPlaces, CheckContentsApart, CheckEntry, CheckRelocationTable, CheckImageBase,
};

Found FindLayoutDamage(ByteSpan file, const Headers& headers) {
  for (const auto check : kLayoutChecks) {
    if (const Found damage = check(file, headers)) return damage;
  }
  return std::nullopt;
}

void CopySections(ByteSpan file, const Headers& headers, std::span<uint8_t> image) {
  const size_t headers_size = headers.optional.SizeOfHeaders;
  std::ranges::copy(file.first(headers_size), image.begin());
  for (const Section& section : headers.sections) {
    if (section.SizeOfRawData == 0) continue;
    const ByteSpan stored = file.subspan(section.PointerToRawData, section.SizeOfRawData).first(StoredSize(section));
    std::ranges::copy(stored, image.begin() + section.VirtualAddress);
  }
}

// What the relocations of a file made by a linker touch and lead to. Each word lies in what the file gives of a
// section, never in a zero-filled tail or a gap. The address that it holds leads into the headers, into a section or
// just past its end, or just past the image's end; into a read-only section only as far as the file gives it, since
// code and constants are never zero-filled.
class RelocationReach {
 public:
  RelocationReach(const Headers& headers, std::span<uint8_t> image) : headers_(headers), image_(image) {}

  template <typename Word>
  Found Add(uint64_t offset, uint64_t delta) const {
    if (!BytesAt(image_, offset, sizeof(Word))) return Damage::kRelocationOutsideImage;
    const auto stores = [=](const Section& section) { return IsStored(section, offset, sizeof(Word)); };
    if (!std::ranges::any_of(headers_.sections, stores)) return Damage::kRelocationOutsideStoredData;
    Word stored = 0;
    std::memcpy(&stored, &image_[offset], sizeof(stored));
    const auto target = static_cast<Word>(stored - static_cast<Word>(headers_.optional.ImageBase));
    // One that leads outside shows that the file's addresses were not made for its ImageBase.
    if (target > image_.size()) return Damage::kRelocationOutsideImage;
    if (!MayLeadTo(target)) return Damage::kRelocationLeadsNowhere;
    const auto word = static_cast<Word>(stored + delta);
    std::memcpy(&image_[offset], &word, sizeof(word));
    return std::nullopt;
  }

 private:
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
// the image, as some tools make one to stand for an image without relocations. Any type but those that an image for
// x86-64 may have is damage.
Found RelocateBlock(const RelocationReach& reach, const EFI_IMAGE_BASE_RELOCATION& block, ByteSpan entries,
                    uint64_t delta) {
  const uint64_t page = block.VirtualAddress;
  for (size_t i = 0; i < entries.size(); i += sizeof(UINT16)) {
    UINT16 entry = 0;
    std::memcpy(&entry, &entries[i], sizeof(entry));
    const unsigned type = entry >> kRelocationTypeShift;
    if (type != EFI_IMAGE_REL_BASED_ABSOLUTE && page % EFI_PAGE_SIZE != 0) return Damage::kBlockOffPage;
    const uint64_t offset = page + (entry & EFI_PAGE_MASK);
    Found damage;
    switch (type) {
      case EFI_IMAGE_REL_BASED_ABSOLUTE: break;
      case EFI_IMAGE_REL_BASED_HIGHLOW: damage = reach.Add<UINT32>(offset, delta); break;
      case EFI_IMAGE_REL_BASED_DIR64: damage = reach.Add<UINT64>(offset, delta); break;
      default: return Damage::kRelocationType;
    }
    if (damage) return damage;
  }
  return std::nullopt;
}

Found Relocate(const Headers& headers, std::span<uint8_t> image) {
  const EFI_IMAGE_DATA_DIRECTORY directory = headers.optional.DataDirectory[EFI_IMAGE_DIRECTORY_ENTRY_BASERELOC];
  if (directory.Size == 0) return std::nullopt;
  const uint64_t delta = reinterpret_cast<uintptr_t>(image.data()) - headers.optional.ImageBase;
  const RelocationReach reach(headers, image);
  ByteSpan table = image.subspan(directory.VirtualAddress, directory.Size);
  while (!table.empty()) {
    const Result<EFI_IMAGE_BASE_RELOCATION> block = RecordAt<EFI_IMAGE_BASE_RELOCATION>(table, 0);
    if (!block) return Damage::kBlockHeaderCut;
    if (block->SizeOfBlock < sizeof(*block) || block->SizeOfBlock > table.size() ||
        block->SizeOfBlock % sizeof(UINT16) != 0) {
      return Damage::kBlockSize;
    }
    if (block->VirtualAddress >= image.size()) return Damage::kRelocationOutsideImage;
    const ByteSpan entries = table.subspan(sizeof(*block), block->SizeOfBlock - sizeof(*block));
    if (const Found damage = RelocateBlock(reach, *block, entries, delta)) return damage;
    table = table.subspan(block->SizeOfBlock);
  }
  return std::nullopt;
}

// A file whose relocations were stripped runs only at its ImageBase. Any other may move: an empty relocation table says
// only that nothing in it needs fixing, as in code that reaches everything relative to itself.
bool IsFixed(const Headers& headers) { return (headers.file.Characteristics & EFI_IMAGE_FILE_RELOCS_STRIPPED) != 0; }

// At the image's ImageBase where it is free, else anywhere that one that may move fits. Empty if there is no room.
std::span<uint8_t> TakeImagePages(const Headers& headers, EFI_MEMORY_TYPE type) {
  const size_t size = headers.optional.SizeOfImage;
  const std::span<uint8_t> pages = TakePagesAt(type, size, headers.optional.ImageBase);
  return pages.empty() && !IsFixed(headers) ? TakePages(type, size) : pages;
}

}  // namespace

Result<std::unique_ptr<Executable>> LoadPe(ByteSpan file, std::string_view name) {
  const Checked<Headers> headers = ReadHeaders(file);
  if (!headers) return Refuse(name, headers.error());
  if (const Found damage = FindLayoutDamage(file, *headers)) return Refuse(name, *damage);
  auto image = std::make_unique<PeImage>();
  image->kind = static_cast<ImageKind>(headers->optional.Subsystem);

  const std::span<uint8_t> pages = TakeImagePages(*headers, CodeType(image->kind));
  if (pages.empty()) return Refuse(name, IsFixed(*headers) ? Damage::kImageBaseNotFree : Damage::kNoRoom);
  image->memory = pages.first(headers->optional.SizeOfImage);

  PreparePages(pages);
  std::memset(pages.data(), 0, pages.size());
  CopySections(file, *headers, image->memory);
  if (const Found damage = Relocate(*headers, image->memory)) return Refuse(name, *damage);
  // Only now, so that a damaged image for another processor is refused for its damage, as one for this one is.
  if (headers->file.Machine != EFI_IMAGE_MACHINE_X64) return Refuse(name, Damage::kOtherProcessor);
  image->entry = reinterpret_cast<EFI_IMAGE_ENTRY_POINT>(&pages[headers->optional.AddressOfEntryPoint]);
  return std::unique_ptr<Executable>(std::move(image));
}

}  // namespace board
