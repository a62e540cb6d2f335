#include "lib/services/debug_file_name.h"

#include "uefi/pe_image.h"

namespace {

struct DebugDirectory {
  size_t offset;
  size_t size;
  // Added, modulo 2^64, to an address in the image: a TE image has lost the headers that its addresses count.
  size_t adjustment = 0;
};

struct CodeViewForm {
  AsciiView signature;
  size_t name_offset;
};
constexpr CodeViewForm kCodeViewForms[] = {{"NB10", 16}, {"RSDS", 24}, {"MTOC", 20}};

Result<DebugDirectory> TeDebugDirectory(ByteSpan image, size_t start) {
  const auto header = TRY(ReadAt<EFI_TE_IMAGE_HEADER>(image, start));
  const auto [address, size] = header.DataDirectory[EFI_TE_IMAGE_DIRECTORY_ENTRY_DEBUG];
  if (address == 0) return Error(EFI_NOT_FOUND);
  const size_t adjustment = sizeof(header) - header.StrippedSize;
  return DebugDirectory{start + address + adjustment, size, adjustment};
}

template <typename Headers>
Result<DebugDirectory> PeDebugDirectory(ByteSpan image, size_t start) {
  const auto header = TRY(ReadAt<Headers>(image, start)).OptionalHeader;
  if (header.NumberOfRvaAndSizes <= EFI_IMAGE_DIRECTORY_ENTRY_DEBUG) return Error(EFI_NOT_FOUND);
  const auto [address, size] = header.DataDirectory[EFI_IMAGE_DIRECTORY_ENTRY_DEBUG];
  return DebugDirectory{address, size};
}

Result<DebugDirectory> FindDebugDirectory(ByteSpan image) {
  size_t start = 0;
  if (TRY(ReadAt<UINT16>(image)) == EFI_IMAGE_DOS_SIGNATURE) {
    start = static_cast<UINT16>(TRY(ReadAt<EFI_IMAGE_DOS_HEADER>(image)).e_lfanew);
  }
  if (TRY(ReadAt<UINT16>(image, start)) == EFI_TE_IMAGE_HEADER_SIGNATURE) return TeDebugDirectory(image, start);

  const auto headers = TRY(ReadAt<EFI_IMAGE_NT_HEADERS32>(image, start));
  if (headers.Signature != EFI_IMAGE_NT_SIGNATURE) return Error(EFI_NOT_FOUND);
  // Where the machine settles the width, it counts for more than a 32-bit magic number.
  const UINT16 machine = headers.FileHeader.Machine;
  const UINT16 magic = headers.OptionalHeader.Magic;
  const bool is_wide_machine = machine == EFI_IMAGE_MACHINE_IA64 || machine == EFI_IMAGE_MACHINE_X64;
  if (machine == EFI_IMAGE_MACHINE_IA32 || (!is_wide_machine && magic == EFI_IMAGE_NT_OPTIONAL_HDR32_MAGIC)) {
    return PeDebugDirectory<EFI_IMAGE_NT_HEADERS32>(image, start);
  }
  if (magic != EFI_IMAGE_NT_OPTIONAL_HDR64_MAGIC) return Error(EFI_NOT_FOUND);
  return PeDebugDirectory<EFI_IMAGE_NT_HEADERS64>(image, start);
}

Result<AsciiView> CodeViewName(ByteSpan image, size_t start) {
  ByteReader reader(image);
  TRY(reader.Seek(start));
  const ByteSpan signature = TRY(reader.ReadBytes(sizeof(UINT32)));
  for (const CodeViewForm& form : kCodeViewForms) {
    if (!BytesEqual(signature, BytesOf(form.signature))) continue;
    TRY(reader.Seek(start + form.name_offset));
    return reader.ReadAscii();
  }
  return Error(EFI_NOT_FOUND);
}

}  // namespace

Result<AsciiView> PeCoffDebugFileName(ByteSpan image) {
  const DebugDirectory directory = TRY(FindDebugDirectory(image));
  for (size_t walked = 0; walked < directory.size; walked += sizeof(EFI_IMAGE_DEBUG_DIRECTORY_ENTRY)) {
    const auto entry = TRY(ReadAt<EFI_IMAGE_DEBUG_DIRECTORY_ENTRY>(image, directory.offset + walked));
    if (entry.Type != EFI_IMAGE_DEBUG_TYPE_CODEVIEW || entry.SizeOfData == 0) continue;
    if (Result<AsciiView> name = CodeViewName(image, entry.RVA + directory.adjustment)) return name;
  }
  return Error(EFI_NOT_FOUND);
}
