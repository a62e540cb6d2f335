#include "bootvane/front/banner.h"

#include <array>

#include "bootvane/text/language.h"
#include "lib/base/bytes.h"
#include "lib/base/format.h"
#include "lib/base/text.h"
#include "lib/hii/strings.h"
#include "lib/services/protocol.h"
#include "uefi/smbios.h"

namespace bootvane {
namespace {

struct StringField {
  EFI_SMBIOS_TYPE type;
  size_t offset;
  EFI_STRING_ID shown_as;
};

constexpr StringField kStringFields[] = {
    {EFI_SMBIOS_TYPE_BIOS_INFORMATION, 5, msg::kBannerFirmware},
    {EFI_SMBIOS_TYPE_SYSTEM_INFORMATION, 5, msg::kBannerProduct},
    {EFI_SMBIOS_TYPE_PROCESSOR_INFORMATION, 16, msg::kBannerProcessor},
};

// The functions below take a record's formatted part, behind which its strings lie. They count from 1.
Result<String> SmbiosRecordString(ByteSpan record, size_t offset) {
  UINT8 number = TRY(ReadAt<UINT8>(record, offset));
  if (number == 0) return String();
  AsciiView text = reinterpret_cast<const CHAR8*>(record.data() + record.size());
  while (--number != 0 && !text.empty()) text = text.data() + AsciiStrSize(text);
  return text.empty() ? ModuleStringById(msg::kMissingString) : ToUcs2(text);
}

Result<String> ProcessorSpeedText(ByteSpan record) {
  constexpr size_t kCurrentSpeed = 22;
  const UINT16 megahertz = TRY(ReadAt<UINT16>(record, kCurrentSpeed));
  return Format(u"%d.%02d GHz", megahertz / 1000, megahertz % 1000 / 10);
}

Result<UINT64> MappedMegabytes(ByteSpan record) {
  constexpr size_t kRangeInKilobytes = 4;
  constexpr size_t kRangeInBytes = 15;
  constexpr UINT64 kKilo = 1024;
  const auto [first, last] = TRY(ReadAt<std::array<UINT32, 2>>(record, kRangeInKilobytes));
  if (first != UINT32_MAX) return (UINT64{last} - first + 1) / kKilo;
  const auto [first_byte, last_byte] = TRY(ReadAt<std::array<UINT64, 2>>(record, kRangeInBytes));
  return (last_byte - first_byte + 1) / kKilo / kKilo;
}

// A field that a record is too short for is left out.
void Show(EFI_HII_HANDLE strings, EFI_STRING_ID id, const Result<String>& text) {
  if (text) Ignore(HiiStringSet(strings, id, *text));
}

}  // namespace

Result<void> FrontPageSystemStrings(EFI_HII_HANDLE strings) {
  auto* smbios = TRY(LocateProtocol<EFI_SMBIOS_PROTOCOL>());
  UINT64 megabytes = 0;
  EFI_SMBIOS_HANDLE position = SMBIOS_HANDLE_PI_RESERVED;
  EFI_SMBIOS_TABLE_HEADER* header = nullptr;
  while (!EFI_ERROR(smbios->GetNext(smbios, &position, nullptr, &header, nullptr))) {
    const ByteSpan record = BytesAt(header, header->Length);
    for (const StringField& field : kStringFields) {
      if (field.type == header->Type) Show(strings, field.shown_as, SmbiosRecordString(record, field.offset));
    }
    if (header->Type == EFI_SMBIOS_TYPE_PROCESSOR_INFORMATION)
      Show(strings, msg::kBannerSpeed, ProcessorSpeedText(record));
    if (header->Type == EFI_SMBIOS_TYPE_MEMORY_ARRAY_MAPPED_ADDRESS) megabytes += MappedMegabytes(record).ValueOr(0);
  }
  Show(strings, msg::kBannerMemory, Format(u"%u MB RAM", megabytes));
  return {};
}

}  // namespace bootvane
