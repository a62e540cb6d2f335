// Any bytes as a load option, a hot key and an order: what is accepted is written back unchanged.
#include <cstdlib>

#include "board/core/machine.h"
#include "board/core/variables.h"
#include "lib/load_option/hot_key.h"
#include "lib/load_option/store.h"

// The input plays three parts in turn: a load option, a hot key, and the content of both BootOrder
// and Boot0001. Decode must accept just what LoadOptionIsValid accepts, and whatever decodes must
// encode to the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  [[maybe_unused]] static const auto& variables = board::AddDevice<board::Variables>();
  const ByteSpan stored(data, size);
  if (LoadOption::Decode(stored).Ok() != LoadOptionIsValid(stored)) std::abort();
  if (const auto option = LoadOption::Decode(stored, LoadOption::Path::kOptional)) {
    if (!BytesEqual(*option->Encode(), stored)) std::abort();
  }
  if (const auto key = HotKey::Decode(stored)) {
    // A hot key may end before the input does, so only the bytes that it encodes to are compared.
    const Bytes encoded = *key->Encode();
    if (!BytesEqual(encoded, *Slice(stored, 0, encoded.size()))) std::abort();
  }

  // Registering then has to work with an arbitrary order.
  if (!StoreBootVariable(u"BootOrder", stored) || !StoreBootVariable(u"Boot0001", stored)) return 0;
  const UINT16 number = *RegisterLoadOption(OptionKind::kBoot, {}, u"New");
  if (!ReadOrder(OptionKind::kBoot)->Contains(number)) std::abort();
  if (LoadOptionFromVariable(OptionKind::kBoot, number)->description != u"New") std::abort();
  if (!RemoveLoadOption(OptionKind::kBoot, number)) std::abort();
  return 0;
}
