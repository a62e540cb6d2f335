#include "lib/load_option/hot_key.h"

#include "lib/base/sort.h"
#include "lib/load_option/store.h"
#include "lib/services/variable.h"

namespace {

constexpr TextView kPrefix = u"Key";

Result<HotKey> ReadFields(ByteReader reader) {
  const auto header = TRY(reader.Read<EFI_KEY_OPTION>());
  HotKey key{header.KeyData, header.BootOptionCrc, header.BootOption};
  for (EFI_INPUT_KEY& stroke : key.Keys()) stroke = TRY(reader.Read<EFI_INPUT_KEY>());
  return key;
}

}  // namespace

Result<HotKey> HotKey::Decode(ByteSpan stored) {
  const Result<HotKey> key = ReadFields(ByteReader(stored));
  if (!key) return Error(EFI_VOLUME_CORRUPTED);
  return *key;
}

Result<Bytes> HotKey::Encode() const {
  Bytes stored;
  TRY(AppendBytes(stored, EFI_KEY_OPTION{key_data, boot_option_crc, boot_option}, Keys()));
  return stored;
}

NumberedName KeyName(UINT16 number) { return {kPrefix, number}; }

std::optional<UINT16> ParseKeyOptionName(TextView name, const EFI_GUID& vendor) {
  return vendor == EFI_GLOBAL_VARIABLE ? NumberedName::Parse(kPrefix, name) : std::nullopt;
}

Result<Vector<UINT16>> KeyOptionNumbersAscending() {
  Vector<UINT16> numbers;
  for (const VariableName& variable : TRY(ListVariables())) {
    if (const auto number = ParseKeyOptionName(variable.name, variable.vendor)) TRY(numbers.Append(*number));
  }
  Sort(numbers);
  return numbers;
}

Result<UINT16> NextFreeKeyNumber() { return FindFreeNumber(kPrefix, {}, UINT16_MAX); }

Result<HotKey> ReadHotKey(UINT16 number) {
  const Bytes stored = TRY(ReadVariable(KeyName(number).CStr(), EFI_GLOBAL_VARIABLE));
  return HotKey::Decode(stored);
}

Result<void> WriteHotKey(UINT16 number, const HotKey& key) {
  const Bytes stored = TRY(key.Encode());
  return StoreBootVariable(KeyName(number).CStr(), stored);
}

Result<UINT32> BootOptionCrc(UINT16 number) {
  const Bytes stored = TRY(ReadVariable(OptionName(OptionKind::kBoot, number).CStr(), EFI_GLOBAL_VARIABLE));
  UINT32 crc = 0;
  TRY(gBS->CalculateCrc32(stored.data(), stored.size(), &crc));
  return crc;
}

bool KeyOptionCrcMatches(const HotKey& key) {
  const Result<UINT32> crc = BootOptionCrc(key.boot_option);
  return crc && *crc == key.boot_option_crc;
}
