#include "board/core/variable_store.h"

namespace board {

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
