#include "diskwire/session/keys.h"

#include "lib/base/format.h"
#include "lib/base/number.h"
#include "lib/base/text.h"

namespace diskwire {

Result<void> IScsiAppendKey(Bytes& text, AsciiView key, AsciiView value) {
  return AppendBytes(text, key, '=', value, '\0');
}

Result<void> IScsiAppendKey(Bytes& text, AsciiView key, UINT32 value) {
  return IScsiAppendKey(text, key, TRY(Format("%lu", UINT64{value})).View());
}

Result<KeyList> KeyList::IScsiParseKeys(ByteSpan text) {
  KeyList list;
  for (ByteReader reader(text); !reader.AtEnd();) {
    const auto [key, value, is_pair] = SplitOnce(reader.ReadAscii().ValueOr({}), '=');
    if (!is_pair) return Error(EFI_PROTOCOL_ERROR);
    TRY(list.pairs_.Append({key, value}));
  }
  return list;
}

std::optional<AsciiView> KeyList::IScsiTakeKey(AsciiView key) {
  const IScsiLoginKey* pair = Find(key);
  if (pair == nullptr) return std::nullopt;
  return pairs_.Take(pairs_.IndexOf(pair)).value;
}

Result<AsciiView> KeyList::TakeRequired(AsciiView key) {
  const std::optional<AsciiView> value = IScsiTakeKey(key);
  if (!value) return Error(EFI_PROTOCOL_ERROR);
  return *value;
}

Result<UINT32> KeyList::TakeNumber(AsciiView key, UINT32 minimum, UINT32 maximum) {
  const Result<UINTN> number = AsciiStrParseDecimal(TRY(TakeRequired(key)));
  if (!number || *number < minimum || *number > maximum) return Error(EFI_PROTOCOL_ERROR);
  return static_cast<UINT32>(*number);
}

}  // namespace diskwire
