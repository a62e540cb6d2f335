// The text of a login: pairs "key=value", each with a terminator.
#pragma once

#include <optional>

#include "lib/base/bytes.h"

namespace diskwire {

Result<void> IScsiAppendKey(Bytes& text, AsciiView key, AsciiView value);
Result<void> IScsiAppendKey(Bytes& text, AsciiView key, UINT32 value);

// The keys that the target has sent and that have not been dealt with. They are views into the text. All failures but a
// lack of memory are EFI_PROTOCOL_ERROR.
class KeyList {
 public:
  static Result<KeyList> IScsiParseKeys(ByteSpan text);

  // Each takes the first pair with the key off the list.
  std::optional<AsciiView> IScsiTakeKey(AsciiView key);
  Result<AsciiView> TakeRequired(AsciiView key);
  Result<UINT32> TakeNumber(AsciiView key, UINT32 minimum = 0, UINT32 maximum = UINT32_MAX);

  bool Has(AsciiView key) const { return Find(key) != nullptr; }
  bool IsEmpty() const { return pairs_.empty(); }

 private:
  struct IScsiLoginKey {
    AsciiView key;
    AsciiView value;
  };

  const IScsiLoginKey* Find(AsciiView key) const {
    return pairs_.FindIf([key](const IScsiLoginKey& pair) { return pair.key == key; });
  }

  Vector<IScsiLoginKey> pairs_;
};

}  // namespace diskwire
