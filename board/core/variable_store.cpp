/*
 * Holds variables in a list that gives their order, with a hash index of iterators into it, a
 * running footprint for each kind and a memory of the last one found. List iterators stay valid
 * while other nodes come and go, which the index and that memory rely on. Whatever changes a
 * variable has to keep the footprints in step, and whatever removes one must also clear the memory
 * and the index entry.
 */
#include "board/core/variable_store.h"

#include <algorithm>

#include "board/core/unicode.h"

namespace board {
namespace {

constexpr UINT32 kAccess = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kSupported = kAccess | EFI_VARIABLE_NON_VOLATILE;
constexpr UINT32 kAuthenticated =
    EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS | EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS;

}  // namespace

Result<void> CheckVariableAttributes(UINT32 attributes) {
  if ((attributes & kAccess) == EFI_VARIABLE_RUNTIME_ACCESS) return Error(EFI_INVALID_PARAMETER);
  // Comes before the general test, which would also catch these bits but report
  // EFI_INVALID_PARAMETER.
  if ((attributes & kAuthenticated) != 0) return Error(EFI_UNSUPPORTED);
  if ((attributes & ~kSupported) != 0) return Error(EFI_INVALID_PARAMETER);
  return {};
}

bool IsVariableName(std::u16string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char16_t unit) { return unit != 0 && IsUcs2(unit); });
}

VariableStore::Iterator VariableStore::Find(const VariableKeyView& name) const {
  if (last_found_.variable && VariableKey::Equal::Same((*last_found_.variable)->name.View(), name)) {
    return *last_found_.variable;
  }
  const auto found = index_.find(name);
  if (found == index_.end()) return end();
  last_found_.variable = found->second;
  return found->second;
}

// A variable that is written again takes the new value in its own place, so that its name is neither hashed nor
// copied again.
void VariableStore::Put(Variable variable) {
  const auto found = index_.find(variable.name);
  if (found != index_.end()) {
    Variable& old = *found->second;
    // Taken off while the old attributes still stand, since they choose the counter.
    footprints_[old.IsNonVolatile()] -= old.Footprint();
    if (variable.data.empty()) {
      last_found_.variable.reset();
      variables_.erase(found->second);
      index_.erase(found);
      return;
    }
    old.attributes = variable.attributes;
    old.data = std::move(variable.data);
    footprints_[old.IsNonVolatile()] += old.Footprint();
    return;
  }
  if (variable.data.empty()) return;
  footprints_[variable.IsNonVolatile()] += variable.Footprint();
  const auto place = variables_.insert(variables_.end(), std::move(variable));
  // The key is copied from the list node, because `variable` has been moved from by now.
  index_.emplace(place->name, place);
}

void VariableStore::Replace(Iterator variable, std::span<const UINT8> data, bool append) {
  // Erasing an empty range removes nothing and returns a changeable iterator to the same node.
  // `data` must not point into this variable's own data, which the insert or assign below may move
  // or overwrite.
  Variable& changed = *variables_.erase(variable, variable);  // The list's own way from a constant to a changeable one.
  size_t& footprint = footprints_[changed.IsNonVolatile()];
  footprint -= changed.Footprint();
  if (append) {
    changed.data.insert(changed.data.end(), data.begin(), data.end());
  } else {
    changed.data.assign(data.begin(), data.end());
  }
  footprint += changed.Footprint();
}

void VariableStore::DropVolatile() {
  last_found_.variable.reset();
  // The index goes first: its test reads the list nodes, which must still exist.
  std::erase_if(index_, [](const auto& entry) { return !entry.second->IsNonVolatile(); });
  std::erase_if(variables_, [](const Variable& variable) { return !variable.IsNonVolatile(); });
  footprints_[false] = 0;
}

}  // namespace board
