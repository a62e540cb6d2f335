#include <algorithm>
#include <cstring>

#include "board/core/executable.h"
#include "board/core/file_bytes.h"
#include "board/core/pages.h"
#include "uefi/pe_image.h"

namespace board {
namespace {

using Bytes = std::span<const uint8_t>;

constexpr size_t kFixedOptionalHeaderSize = offsetof(EFI_IMAGE_OPTIONAL_HEADER64, DataDirectory);
constexpr unsigned kRelocationTypeShift = 12;

struct Headers {
  EFI_IMAGE_FILE_HEADER file;
  EFI_IMAGE_OPTIONAL_HEADER64 optional;  // The directories that the file lacks are zero.
  uint64_t section_table;
};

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
  return headers;
}

Result<void> CopySections(Bytes file, const Headers& headers, std::span<uint8_t> image) {
  const size_t headers_size = headers.optional.SizeOfHeaders;
  const Bytes header_bytes = TRY(BytesAt(file, 0, headers_size));
  std::ranges::copy(header_bytes, TRY(BytesAt(image, 0, headers_size)).begin());

  for (size_t i = 0; i < headers.file.NumberOfSections; ++i) {
    using Section = EFI_IMAGE_SECTION_HEADER;
    const auto section = TRY(RecordAt<Section>(header_bytes, headers.section_table + i * sizeof(Section)));
    const UINT32 size = section.VirtualSize != 0 ? section.VirtualSize : section.SizeOfRawData;
    const std::span<uint8_t> target = TRY(BytesAt(image, section.VirtualAddress, size));
    if (section.SizeOfRawData == 0) continue;
    const Bytes stored = TRY(BytesAt(file, section.PointerToRawData, section.SizeOfRawData));
    std::ranges::copy(stored.first(std::min(stored.size(), target.size())), target.begin());
  }
  return {};
}

template <typename Word>
Result<void> AddTo(std::span<uint8_t> image, uint64_t offset, uint64_t delta) {
  const auto word = static_cast<Word>(TRY(RecordAt<Word>(image, offset)) + delta);
  std::memcpy(&image[offset], &word, sizeof(word));
  return {};
}

Result<void> RelocateBlock(std::span<uint8_t> image, uint64_t page, Bytes entries, uint64_t delta) {
  for (size_t i = 0; i < entries.size(); i += sizeof(UINT16)) {
    const auto entry = TRY(RecordAt<UINT16>(entries, i));
    const uint64_t offset = page + (entry & EFI_PAGE_MASK);
    switch (entry >> kRelocationTypeShift) {
      case EFI_IMAGE_REL_BASED_ABSOLUTE: break;
      case EFI_IMAGE_REL_BASED_HIGHLOW: TRY(AddTo<UINT32>(image, offset, delta)); break;
      case EFI_IMAGE_REL_BASED_DIR64: TRY(AddTo<UINT64>(image, offset, delta)); break;
      default: return Error(EFI_UNSUPPORTED);
    }
  }
  return {};
}

Result<void> Relocate(const Headers& headers, std::span<uint8_t> image) {
  const EFI_IMAGE_DATA_DIRECTORY directory = headers.optional.DataDirectory[EFI_IMAGE_DIRECTORY_ENTRY_BASERELOC];
  if (directory.Size == 0) return {};
  const uint64_t delta = reinterpret_cast<uintptr_t>(image.data()) - headers.optional.ImageBase;
  Bytes table = TRY(BytesAt(image, directory.VirtualAddress, directory.Size));
  while (!table.empty()) {
    const auto block = TRY(RecordAt<EFI_IMAGE_BASE_RELOCATION>(table, 0));
    if (block.SizeOfBlock < sizeof(block)) return Error(EFI_LOAD_ERROR);
    const Bytes entries = TRY(BytesAt(table, sizeof(block), block.SizeOfBlock - sizeof(block)));
    TRY(RelocateBlock(image, block.VirtualAddress, entries, delta));
    table = table.subspan(block.SizeOfBlock);
  }
  return {};
}

}  // namespace

Result<std::unique_ptr<Executable>> LoadPe(Bytes file) {
  const Headers headers = TRY(ReadHeaders(file));
  auto image = std::make_unique<PeImage>();
  image->kind = static_cast<ImageKind>(headers.optional.Subsystem);

  const size_t size = headers.optional.SizeOfImage;
  const bool fixed = (headers.file.Characteristics & EFI_IMAGE_FILE_RELOCS_STRIPPED) != 0;
  const EFI_MEMORY_TYPE type = CodeType(image->kind);
  const std::span<uint8_t> pages = fixed ? TakePagesAt(type, size, headers.optional.ImageBase) : TakePages(type, size);
  if (pages.empty()) return Error(fixed ? EFI_LOAD_ERROR : EFI_OUT_OF_RESOURCES);
  image->memory = pages.first(size);

  std::memset(pages.data(), 0, pages.size());
  TRY(CopySections(file, headers, image->memory));
  TRY(Relocate(headers, image->memory));
  image->entry = reinterpret_cast<EFI_IMAGE_ENTRY_POINT>(&pages[headers.optional.AddressOfEntryPoint]);
  return std::unique_ptr<Executable>(std::move(image));
}

}  // namespace board
