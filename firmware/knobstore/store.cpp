#include "knobstore/store.h"

#include "lib/base/debug.h"
#include "lib/base/memory.h"
#include "lib/services/variable.h"

namespace knobstore {
namespace {

HeldLock TplLockAcquire(TPL_LOCK& lock) {
  ASSERT(lock.Lock == EfiLockReleased);
  return *TplLockTryAcquire(lock);
}

// Grows the variable's data as far as needed.
Result<void> Place(Bytes& data, size_t offset, ByteSpan value) {
  if (data.size() < offset + value.size()) TRY(data.Resize(offset + value.size()));
  MemCopy(data.data() + offset, value.data(), value.size());
  return {};
}

// A variable that is missing, unreadable or shorter than `needed` leaves the value as it was.
void PcdVariableRead(const Slot& slot, const Backing& variable, size_t needed) {
  const Result<Bytes> data = ReadVariable(variable.name.CStr(), *variable.vendor);
  if (!data && data.Status() != EFI_NOT_FOUND) {
    DebugMessage(DBGLVL_ERROR, "Knobstore - Cannot read the variable %s - %r\n", variable.name, data.Status());
  }
  if (!data || data->size() < variable.offset + needed) return;
  const ByteSpan value = data->Span().subspan(variable.offset);
  MemCopy(slot.room.data(), value.data(), value.size() < slot.Size() ? value.size() : slot.Size());
}

// What the other tokens that share a variable would put into it.
Result<Bytes> PcdVariableDefaults(const Database& database, const Backing& own) {
  Bytes data;
  for (const Token& token : database.tokens) {
    const Slot* slot = token.SlotFor(database.sku);
    if (slot == nullptr || !slot->variable || &*slot->variable == &own) continue;
    if (*slot->variable->vendor != *own.vendor || slot->variable->name != own.name.View()) continue;
    TRY(Place(data, slot->variable->offset, slot->room.first(slot->Size())));
  }
  return data;
}

Result<void> PcdVariableWrite(const Database& database, const Backing& variable, ByteSpan value) {
  const Result<VariableContents> old = ReadVariableWithAttributes(variable.name.CStr(), *variable.vendor);
  if (old.Status() != EFI_NOT_FOUND) TRY(old.Status());

  Bytes data = TRY(PcdVariableDefaults(database, variable));
  if (old) {
    // It grows no further than this value needs, with defaults in the gap.
    data.Truncate(variable.offset);
    TRY(Place(data, 0, old->data));
  }
  TRY(Place(data, variable.offset, value));

  const UINT32 kept = old ? old->attributes : kStoredRuntimeVariable;
  return WriteVariable(variable.name.CStr(), *variable.vendor, variable.attributes != 0 ? variable.attributes : kept,
                       data);
}

}  // namespace

void Store::SetSku(UINTN sku) {
  for (const UINT8 valid : database_.valid_skus) {
    if (valid != sku) continue;
    database_.sku = valid;
    return;
  }
  DebugMessage(DBGLVL_INFO, "Knobstore - Invalid input SkuId, the default SKU Id will be used.\n");
  database_.sku = 0;
}

Result<void*> Store::PcdValueAddress(TokenId id, size_t size) {
  const HeldLock held = TplLockAcquire(lock_);
  const Slot& slot = *TRY(PcdResolveToken(database_, id));
  if (size != 0 && size != slot.Size()) return Error(EFI_INVALID_PARAMETER);
  if (slot.variable) PcdVariableRead(slot, *slot.variable, size);
  return slot.room.data();
}

Result<size_t> Store::DxePcdGetSize(TokenId id) const { return TRY(PcdResolveToken(database_, id))->Size(); }

Result<size_t> Store::MaximumSize(TokenId id) const {
  if (TRY(FindToken(database_, id))->type != EFI_PCD_TYPE_PTR) return Error(EFI_INVALID_PARAMETER);
  return TRY(PcdResolveToken(database_, id))->room.size();
}

Result<void> Store::CheckSize(TokenId id, size_t size, Setting setting) const {
  const bool fits = setting == Setting::kBuffer ? size <= TRY(MaximumSize(id)) : size == TRY(DxePcdGetSize(id));
  return fits ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}

Result<void> Store::PcdStoreValue(TokenId id, MutableByteSpan value, Setting setting) {
  // Callbacks hear of every set by GUID, even one that is refused; by number, only of the default space's sound sets.
  const Token& token = *TRY(FindToken(database_, id));
  if (id.space != nullptr) PcdCallbackInvoke(id, token, value);
  TRY(CheckSize(id, value.size(), setting));
  if (!token.is_reached_by_guid) PcdCallbackInvoke(id, token, value);

  const HeldLock held = TplLockAcquire(lock_);
  const Slot& slot = *TRY(PcdResolveToken(database_, id));
  if (slot.is_vital_product_data) return Error(EFI_INVALID_PARAMETER);
  if (slot.variable) {
    TRY(PcdVariableWrite(database_, *slot.variable, value));
  } else {
    MemCopy(slot.room.data(), value.data(), value.size());
  }
  slot.SetSize(value.size());
  return {};
}

Store::CALLBACK_FN_ENTRY* Store::FindCallback(const Token* token, EFI_PCD_PROTOCOL_CALLBACK function) {
  return callbacks_.FindIf(
      [=](const CALLBACK_FN_ENTRY& entry) { return entry.token == token && entry.function == function; });
}

Result<void> Store::PcdCallbackRegister(TokenId id, EFI_PCD_PROTOCOL_CALLBACK function) {
  if (function == nullptr) return Error(EFI_INVALID_PARAMETER);
  const HeldLock held = TplLockAcquire(lock_);
  const Token* token = TRY(FindToken(database_, id));
  if (FindCallback(token, function) != nullptr) return {};
  return callbacks_.Append({token, function, ++last_serial_});
}

Result<void> Store::PcdCallbackUnregister(TokenId id, EFI_PCD_PROTOCOL_CALLBACK function) {
  if (function == nullptr) return Error(EFI_INVALID_PARAMETER);
  const HeldLock held = TplLockAcquire(lock_);
  const CALLBACK_FN_ENTRY* entry = FindCallback(TRY(FindToken(database_, id)), function);
  if (entry == nullptr) return Error(EFI_INVALID_PARAMETER);
  callbacks_.Erase(callbacks_.IndexOf(entry));
  return {};
}

std::optional<Store::CALLBACK_FN_ENTRY> Store::CallbackAfter(const Token& token, UINT64 serial) {
  const HeldLock held = TplLockAcquire(lock_);
  for (const CALLBACK_FN_ENTRY& entry : callbacks_) {
    if (entry.token == &token && entry.serial > serial) return entry;
  }
  return std::nullopt;
}

// Each step searches afresh, since any callback may change the list.
void Store::PcdCallbackInvoke(TokenId id, const Token& token, MutableByteSpan value) {
  const UINT64 newest = last_serial_;
  for (auto entry = CallbackAfter(token, 0); entry && entry->serial <= newest;
       entry = CallbackAfter(token, entry->serial)) {
    entry->function(id.space, id.number, value.data(), value.size());
  }
}

void Store::PcdRequestVariableLocks(VARIABLE_LOCK_PROTOCOL& locker) const {
  for (const Token& token : database_.tokens) {
    const Slot* slot = token.SlotFor(database_.sku);
    if (slot == nullptr || !slot->variable || !slot->variable->wants_lock) continue;
    ASSERT_EFI_ERROR(locker.RequestToLock(&locker, slot->variable->name.CStr(), slot->variable->vendor));
  }
}

}  // namespace knobstore
