/*
 * Serves the firmware's variable calls from a VariableStore, backed by a file if one is given. The
 * static entry points check the caller's pointers and reach the object through powered_, so
 * PowerOn must come before them. Writes pass through Set, which settles attributes, locks,
 * deletion and room before anything changes. A non-volatile change is saved to the file before it
 * is made in memory, so a failed save leaves the store as it was.
 */
#include "board/core/variables.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "board/core/machine.h"
#include "board/core/variable_file.h"
#include "lib/base/tables.h"

namespace board {
namespace {

constexpr UINT32 kAccess = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

VariableKey Owned(const VariableKeyView& name) { return {name.vendor, std::u16string(name.text)}; }

}  // namespace

Variables::Variables(const std::filesystem::path& file)
    : lock_protocol_{{Member<&Variables::RequestToLock>::Call}, this} {
  // An empty file_ is what later tells Set and Commit to skip saving.
  if (file.empty()) return;
  // Replacing a symbolic link would leave the file behind it stale.
  std::error_code error;
  // Works for a file that doesn't exist yet: the part of the path that exists is resolved and the
  // rest is kept.
  file_ = std::filesystem::weakly_canonical(std::filesystem::absolute(file, error), error);
  Result<VariableStore> stored = ReadVariableFile(file_);
  if (stored.Status() == EFI_VOLUME_CORRUPTED) RefuseInput(file.string() + " is damaged or not a variable store");
  if (stored.Status() == EFI_BAD_BUFFER_SIZE) {
    RefuseInput(file.string() + " holds what no write could store: a variable over " +
                std::to_string(kLargestVariable) + " bytes or over " + std::to_string(kVariableCapacity) +
                " in all, attributes that are not kept, a name twice, or a name that is not UCS-2");
  }
  if (error || !stored) RefuseInput("cannot read the variable store " + file.string());
  store_ = std::move(*stored);
  // Writing an empty store right away makes a place that can't be written show up at the start,
  // not at the first SetVariable.
  if (!exists(file_, error) && !WriteVariableFile(file_, {})) {
    RefuseInput("cannot create the variable store " + file.string());
  }
}

// Acts as a reset: volatile variables, locks and the end of DXE are forgotten, while non-volatile
// variables stay in memory and the file isn't read again.
void Variables::PowerOn() {
  powered_ = this;
  store_.DropVolatile();
  locked_.clear();
  dxe_ended_ = false;

  gRT->GetVariable = GetVariable;
  gRT->GetNextVariableName = GetNextVariableName;
  gRT->SetVariable = SetVariable;
  gRT->QueryVariableInfo = QueryVariableInfo;

  EFI_HANDLE handle = nullptr;
  gBS->InstallProtocolInterface(&handle, &VARIABLE_LOCK_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, lock_protocol_.get());
  EFI_EVENT event = nullptr;
  gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnEndOfDxe, this, &EFI_END_OF_DXE_EVENT_GROUP_GUID, &event);
}

EFI_STATUS EFIAPI Variables::GetVariable(const CHAR16* name, const EFI_GUID* vendor, UINT32* attributes, UINTN* size,
                                         void* data) {
  if (name == nullptr || vendor == nullptr || size == nullptr) return EFI_INVALID_PARAMETER;
  const auto variable = powered_->store_.Find({*vendor, name});
  if (variable == powered_->store_.end()) return EFI_NOT_FOUND;
  if (attributes != nullptr) *attributes = variable->attributes;
  // Stores the real size in any case and compares the one the caller gave. With a size of 0 for
  // three bytes of data, the caller gets 3 and EFI_BUFFER_TOO_SMALL, and can call again with a
  // fitting buffer.
  if (std::exchange(*size, variable->data.size()) < variable->data.size()) return EFI_BUFFER_TOO_SMALL;
  // Checked only now, so that asking for the size with a null buffer works. Stored data is never
  // empty, so a size of 0 always ends in the line above.
  if (data == nullptr) return EFI_INVALID_PARAMETER;
  std::memcpy(data, variable->data.data(), variable->data.size());
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Variables::GetNextVariableName(UINTN* name_size, CHAR16* name, EFI_GUID* vendor) {
  if (name_size == nullptr || name == nullptr || vendor == nullptr) return EFI_INVALID_PARAMETER;
  const VariableStore& store = powered_->store_;
  auto next = store.begin();
  // An empty name starts the listing. Any other must still exist, so deleting the current variable
  // in the middle of a listing ends it with EFI_INVALID_PARAMETER.
  if (name[0] != 0) {
    const auto current = store.Find({*vendor, name});
    if (current == store.end()) return EFI_INVALID_PARAMETER;
    next = std::next(current);
  }
  if (next == store.end()) return EFI_NOT_FOUND;
  const size_t needed = (next->name.text.size() + 1) * sizeof(CHAR16);
  // The size includes the NUL: "First" needs (5 + 1) * 2 = 12 bytes. If the buffer is too small,
  // name and vendor stay as they were, so the same call can be repeated.
  if (std::exchange(*name_size, needed) < needed) return EFI_BUFFER_TOO_SMALL;
  std::memcpy(name, next->name.text.c_str(), needed);
  *vendor = next->name.vendor;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Variables::SetVariable(const CHAR16* name, const EFI_GUID* vendor, UINT32 attributes, UINTN size,
                                         const void* data) {
  if (name == nullptr || vendor == nullptr) return EFI_INVALID_PARAMETER;
  const std::u16string_view text(name);
  if (!IsVariableName(text)) return EFI_INVALID_PARAMETER;
  if (size > kLargestVariable || (size != 0 && data == nullptr)) return EFI_INVALID_PARAMETER;
  const bool grants_access = (attributes & kAccess) != 0;
  // Without an access bit the call is a deletion, whatever data comes with it. The append flag
  // must go as well, because appending nothing leaves a variable alone.
  const std::span bytes(static_cast<const UINT8*>(data), grants_access ? size : 0);
  const bool append = grants_access && (attributes & EFI_VARIABLE_APPEND_WRITE) != 0;
  // The append flag says how to write and is no property of the variable. Left in, it would fail
  // the comparison with the stored attributes in Set.
  return powered_->Set({*vendor, text}, attributes & ~EFI_VARIABLE_APPEND_WRITE, bytes, append).Status();
}

EFI_STATUS EFIAPI Variables::QueryVariableInfo(UINT32 attributes, UINT64* capacity, UINT64* remaining,
                                               UINT64* largest) {
  if (capacity == nullptr || remaining == nullptr || largest == nullptr) return EFI_INVALID_PARAMETER;
  if ((attributes & kAccess) == 0) return EFI_INVALID_PARAMETER;
  const size_t used = powered_->store_.Footprint((attributes & EFI_VARIABLE_NON_VOLATILE) != 0);
  *capacity = kVariableCapacity;
  *remaining = kVariableCapacity - std::min(used, kVariableCapacity);
  *largest = kLargestVariable;
  return CheckVariableAttributes(attributes & ~EFI_VARIABLE_APPEND_WRITE).Status();
}

void EFIAPI Variables::OnEndOfDxe(EFI_EVENT /*event*/, void* context) {
  static_cast<Variables*>(context)->dxe_ended_ = true;
}

EFI_STATUS Variables::RequestToLock(const CHAR16* name, const EFI_GUID* vendor) {
  if (name == nullptr || name[0] == 0 || vendor == nullptr) return EFI_INVALID_PARAMETER;
  // Locks are collected only up to the end of DXE, and Set begins to enforce them at that moment.
  // The name need not belong to an existing variable.
  if (dxe_ended_) return EFI_ACCESS_DENIED;
  locked_.insert({*vendor, name});
  return EFI_SUCCESS;
}

// A variable that exists takes its new value in place, which is the common case of a shell's variables.
Result<void> Variables::Set(const VariableKeyView& name, UINT32 attributes, std::span<const UINT8> data, bool append) {
  TRY(CheckVariableAttributes(attributes));
  // Comes before the lookup, so a locked name can't be created either. The test for an empty set
  // spares the hash when nothing is locked.
  if (dxe_ended_ && !locked_.empty() && locked_.contains(name)) return Error(EFI_WRITE_PROTECTED);
  const auto old = store_.Find(name);
  const bool exists = old != store_.end();
  if (data.empty()) {
    // Appending nothing succeeds even if the variable doesn't exist.
    if (append) return {};
    if (!exists) return Error(EFI_NOT_FOUND);
    // Empty data stands for deletion in Commit and Put. The old attributes are used, not the
    // caller's, which may be 0: they tell Commit whether the file has to change too.
    return Commit({Owned(name), old->attributes, {}});
  }
  if (!exists) {
    Variable variable{Owned(name), attributes, {data.begin(), data.end()}};
    TRY(CheckRoom(variable.Footprint(), variable.IsNonVolatile(), 0));
    return Commit(std::move(variable));
  }
  // Attributes are fixed once a variable exists; to change them it must be deleted first.
  if (attributes != old->attributes) return Error(EFI_INVALID_PARAMETER);
  // Writing the same value again costs no rewrite of the file.
  if (!append && std::ranges::equal(data, old->data)) return {};
  const size_t size = (append ? old->data.size() : 0) + data.size();
  // The old footprint without its data is the cost of GUID and name. "First" holding "one" counts
  // 16 + 12 + 3 = 31 bytes, and appending "+" makes it 31 - 3 + 4 = 32.
  TRY(CheckRoom(old->Footprint() - old->data.size() + size, old->IsNonVolatile(), old->Footprint()));
  // The full copy is built only when a file has to be written. SaveWith merely reads the store, so
  // `old` is still valid for Replace.
  if (old->IsNonVolatile() && !file_.empty()) {
    Variable change{Owned(name), attributes, append ? old->data : std::vector<UINT8>()};
    change.data.insert(change.data.end(), data.begin(), data.end());
    if (!SaveWith(change)) return Error(EFI_DEVICE_ERROR);
  }
  store_.Replace(old, data, append);
  return {};
}

// Whether a variable of `footprint` bytes fits in place of `replaced` bytes.
Result<void> Variables::CheckRoom(size_t footprint, bool non_volatile, size_t replaced) const {
  if (footprint > kLargestVariable) return Error(EFI_INVALID_PARAMETER);
  // `replaced` is already part of the store's footprint, so the subtraction can't go below zero.
  if (store_.Footprint(non_volatile) - replaced + footprint > kVariableCapacity) return Error(EFI_OUT_OF_RESOURCES);
  return {};
}

// The file goes first: a change that it can't keep doesn't happen.
Result<void> Variables::Commit(Variable variable) {
  if (variable.IsNonVolatile() && !file_.empty() && !SaveWith(variable)) return Error(EFI_DEVICE_ERROR);
  store_.Put(std::move(variable));
  return {};
}

// Lists the variables as they would stand after the change, without touching the store. The change
// takes the place of its namesake or goes to the end, and then volatile variables and those
// without data are dropped, which is how a deletion reaches the file. The list holds pointers, so
// `change` must outlive the write.
Result<void> Variables::SaveWith(const Variable& change) const {
  std::vector<const Variable*> kept;
  for (const Variable& variable : store_) kept.push_back(variable.name == change.name ? &change : &variable);
  if (store_.Find(change.name.View()) == store_.end()) kept.push_back(&change);
  std::erase_if(kept, [](const Variable* variable) { return !variable->IsNonVolatile() || variable->data.empty(); });
  return WriteVariableFile(file_, kept);
}

}  // namespace board
