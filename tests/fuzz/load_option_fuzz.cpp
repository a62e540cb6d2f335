// Any bytes as a load option, a hot key and an order: what is accepted is written back unchanged.
#include <cstdlib>

#include "lib/load_option/hot_key.h"
#include "lib/load_option/store.h"
#include "tests/support/variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ByteSpan stored(data, size);
  if (LoadOption::Decode(stored).Ok() != LoadOptionIsValid(stored)) std::abort();
  if (const auto option = LoadOption::Decode(stored, LoadOption::Path::kOptional)) {
    if (!BytesEqual(*option->Encode(), stored)) std::abort();
  }
  if (const auto key = HotKey::Decode(stored)) {
    const Bytes encoded = *key->Encode();
    if (!BytesEqual(encoded, *Slice(stored, 0, encoded.size()))) std::abort();
  }

  if (size == 0) return 0;
  FakeVariables variables;
  variables.stored[u"BootOrder"] = variables.stored[u"Boot0001"] = {{data, data + size}};
  const UINT16 number = *RegisterLoadOption(OptionKind::kBoot, {}, u"New");
  if (!ReadOrder(OptionKind::kBoot)->Contains(number)) std::abort();
  if (LoadOptionFromVariable(OptionKind::kBoot, number)->description != u"New") std::abort();
  return 0;
}
