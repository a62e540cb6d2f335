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
  if ((attributes & kAuthenticated) != 0) return Error(EFI_UNSUPPORTED);
  if ((attributes & ~kSupported) != 0) return Error(EFI_INVALID_PARAMETER);
  return {};
}

bool IsVariableName(std::u16string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char16_t unit) { return unit != 0 && IsUcs2(unit); });
}

VariableStore::Iterator VariableStore::Find(const VariableKey& name) const {
  const auto found = index_.find(name);
  return found != index_.end() ? found->second : end();
}

void VariableStore::Put(Variable variable) {
  auto place = variables_.end();
  if (const auto found = index_.find(variable.name); found != index_.end()) {
    footprints_[found->second->IsNonVolatile()] -= found->second->Footprint();
    place = variables_.erase(found->second);
    index_.erase(found);
  }
  if (variable.data.empty()) return;
  footprints_[variable.IsNonVolatile()] += variable.Footprint();
  place = variables_.insert(place, std::move(variable));
  index_.emplace(place->name, place);
}

void VariableStore::DropVolatile() {
  std::erase_if(index_, [](const auto& entry) { return !entry.second->IsNonVolatile(); });
  std::erase_if(variables_, [](const Variable& variable) { return !variable.IsNonVolatile(); });
  footprints_[false] = 0;
}

}  // namespace board
