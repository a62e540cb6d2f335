#include <algorithm>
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
  if (headers.file.Machine != EFI_IMAGE_MACHINE_X64) return Error(EFI_UNSUPPORTED);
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

// What the copy and the start rely on: the headers and each section lie inside the image and the file, no two of them
// overlap, and the entry point lies in what the file gives of a section of code.
Result<void> CheckLayout(Bytes file, const Headers& headers, std::string_view name) {
  const uint64_t image_size = headers.optional.SizeOfImage;
  if (headers.optional.SizeOfHeaders > image_size) return Refuse(name, "its headers are larger than the image");
  std::vector<Section> sections = headers.sections;
  std::ranges::sort(sections, {}, &Section::VirtualAddress);
  uint64_t free_from = headers.optional.SizeOfHeaders;
  for (const Section& section : sections) {
    if (section.VirtualAddress < free_from) return Refuse(name, "its sections overlap each other or the headers");
    if (SizeInImage(section) > image_size - std::min<uint64_t>(image_size, section.VirtualAddress) ||
        section.VirtualAddress > image_size) {
      return Refuse(name, "a section lies outside the image");
    }
    if (section.SizeOfRawData != 0 && !BytesAt(file, section.PointerToRawData, section.SizeOfRawData)) {
      return Refuse(name, "a section's contents lie outside the file");
    }
    free_from = section.VirtualAddress + SizeInImage(section);
  }
  const uint64_t entry = headers.optional.AddressOfEntryPoint;
  const bool enters_code = std::ranges::any_of(sections, [entry](const Section& section) {
    return (section.Characteristics & kHoldsCode) != 0 && entry >= section.VirtualAddress &&
           entry - section.VirtualAddress < StoredSize(section);
  });
  if (!enters_code) return Refuse(name, "its entry point lies outside the code that the file holds");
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

// A relocated address must lead into the image, or just past its end: one that leads elsewhere shows that the file's
// addresses were not made for its ImageBase.
template <typename Word>
Result<void> AddTo(std::span<uint8_t> image, uint64_t offset, uint64_t base, uint64_t delta) {
  const Word stored = TRY(RecordAt<Word>(image, offset));
  if (static_cast<Word>(stored - static_cast<Word>(base)) > image.size()) return Error(EFI_LOAD_ERROR);
  const auto word = static_cast<Word>(stored + delta);
  std::memcpy(&image[offset], &word, sizeof(word));
  return {};
}

Result<void> RelocateBlock(std::span<uint8_t> image, uint64_t page, Bytes entries, uint64_t base, uint64_t delta) {
  for (size_t i = 0; i < entries.size(); i += sizeof(UINT16)) {
    const auto entry = TRY(RecordAt<UINT16>(entries, i));
    const uint64_t offset = page + (entry & EFI_PAGE_MASK);
    switch (entry >> kRelocationTypeShift) {
      case EFI_IMAGE_REL_BASED_ABSOLUTE: break;
      case EFI_IMAGE_REL_BASED_HIGHLOW: TRY(AddTo<UINT32>(image, offset, base, delta)); break;
      case EFI_IMAGE_REL_BASED_DIR64: TRY(AddTo<UINT64>(image, offset, base, delta)); break;
      default: return Error(EFI_UNSUPPORTED);
    }
  }
  return {};
}

Result<void> Relocate(const Headers& headers, std::span<uint8_t> image, std::string_view name) {
  const EFI_IMAGE_DATA_DIRECTORY directory = headers.optional.DataDirectory[EFI_IMAGE_DIRECTORY_ENTRY_BASERELOC];
  const uint64_t base = headers.optional.ImageBase;
  const uint64_t delta = reinterpret_cast<uintptr_t>(image.data()) - base;
  if (directory.Size == 0) {
    if (delta == 0) return {};
    return Refuse(name, "it has no relocations, and its ImageBase is not free");
  }
  Bytes table = TRY(BytesAt(image, directory.VirtualAddress, directory.Size));
  while (!table.empty()) {
    const Result<EFI_IMAGE_BASE_RELOCATION> block = RecordAt<EFI_IMAGE_BASE_RELOCATION>(table, 0);
    if (!block || block->SizeOfBlock < sizeof(*block) || block->SizeOfBlock > table.size()) {
      return Refuse(name, "its relocation table is damaged");
    }
    const Bytes entries = table.subspan(sizeof(*block), block->SizeOfBlock - sizeof(*block));
    const Result<void> relocated = RelocateBlock(image, block->VirtualAddress, entries, base, delta);
    if (relocated.Status() == EFI_LOAD_ERROR) return Refuse(name, "a relocation lies or leads outside the image");
    if (!relocated) return Error(relocated.Status());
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
  if (base % EFI_PAGE_SIZE != 0 || base >= kLowestNonCanonical || size > kLowestNonCanonical - base) {
    return Refuse(name, "its ImageBase is no address that an image can have");
  }
  const EFI_MEMORY_TYPE type = CodeType(image->kind);
  const std::span<uint8_t> pages = fixed ? TakePagesAt(type, size, base) : TakePages(type, size);
  if (pages.empty() && fixed) return Refuse(name, "it has no relocations, and its ImageBase is not free");
  if (pages.empty()) return Error(EFI_OUT_OF_RESOURCES);
  image->memory = pages.first(size);

  std::memset(pages.data(), 0, pages.size());
  TRY(CopySections(file, headers, image->memory));
  TRY(Relocate(headers, image->memory, name));
  image->entry = reinterpret_cast<EFI_IMAGE_ENTRY_POINT>(&pages[headers.optional.AddressOfEntryPoint]);
  return std::unique_ptr<Executable>(std::move(image));
}

}  // namespace board
