// Any bytes as a configuration database, alone and as the earlier phase's too: it is refused, or every walk ends and
// every token can be described, read and filled.
#include <cstdlib>
#include <vector>

#include "board/core/machine.h"
#include "board/core/variables.h"
#include "knobstore/store.h"
#include "lib/services/variable.h"

namespace {

using namespace knobstore;

void Exercise(Store& store, TokenId id) {
  if (const Result<EFI_PCD_INFO> info = PcdInfoWorker(store.Contents(), id)) Owned<CHAR8>(info->PcdName).Reset();
  const Result<const Slot*> slot = PcdResolveToken(store.Contents(), id);
  if (!slot || (*slot)->is_vital_product_data) return;

  std::vector<uint8_t> value((*slot)->room.size(), 0xFF);
  Ignore(store.PcdStoreValue(id, value, Store::Setting::kBuffer));
  Ignore(store.PcdStoreValue(id, value, Store::Setting::kSameSize));
  // Where the value lies on top of the GUID that names its space, the store has just renamed the space, and the token
  // is out of reach by its old name.
  const Result<void*> address = store.PcdValueAddress(id, 0);
  const Result<size_t> size = store.DxePcdGetSize(id);
  if (address.Ok() != size.Ok() || (!address && FindToken(store.Contents(), id))) std::abort();
  if (!address) return;
  const ByteSpan stored = BytesAt(*address, *size);
  value.assign(stored.begin(), stored.end());
  if (const auto& variable = (*slot)->variable) Ignore(DeleteVariable(variable->name.CStr(), *variable->vendor));
}

void Walk(ByteSpan dxe, MutableByteSpan pei) {
  Result<Database> database = PcdDatabaseBuild(dxe, pei);
  if (!database) return;
  Store store(*std::move(database));

  // The walk comes first, since a value may lie on top of a GUID.
  const size_t most = 2 * store.Contents().tokens.size();
  std::vector<TokenId> ids;
  const EFI_GUID* space = nullptr;
  do {
    UINTN number = 0;
    do {
      ids.push_back({space, number});
      if (ids.size() > most + 1 + store.Contents().space_entries.size()) std::abort();
    } while ((number = *NextToken(store.Contents(), {space, number})) != 0);
  } while ((space = NextTokenSpace(store.Contents(), space).ValueOr(nullptr)) != nullptr);

  for (const UINTN sku : {1, 0}) {
    for (const TokenId id : ids) Exercise(store, id);
    store.SetSku(sku);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  [[maybe_unused]] static const auto& variables = board::AddDevice<board::Variables>();
  std::vector<uint8_t> earlier(data, data + size);
  Walk({data, size}, {});
  Walk({data, size}, earlier);
  return 0;
}
