// The variables themselves: found by hash, listed in the order of their creation.
#pragma once

#include <list>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/base/result.h"
#include "uefi/runtime_services.h"

namespace board {

// The limits that every write keeps, and so a stored file as well. Each kind of variable, volatile and non-volatile,
// has the whole capacity.
inline constexpr size_t kLargestVariable = 1 << 20;
inline constexpr size_t kVariableCapacity = 16 << 20;

// The board keeps neither hardware error records nor authenticated variables: EFI_UNSUPPORTED for these, and
// EFI_INVALID_PARAMETER for other attributes that no variable may have.
Result<void> CheckVariableAttributes(UINT32 attributes);

// A name is UCS-2 text: no NUL and no half of a surrogate pair, which is no character of it.
bool IsVariableName(std::u16string_view name);

// A name as a caller hands it over, looked up without a copy.
struct VariableKeyView {
  const EFI_GUID& vendor;
  std::u16string_view text;
};

struct VariableKey {
  EFI_GUID vendor;
  std::u16string text;

  bool operator==(const VariableKey&) const = default;
  VariableKeyView View() const { return {vendor, text}; }

  struct Hash {
    using is_transparent = void;
    size_t operator()(VariableKeyView name) const {
      return std::hash<std::u16string_view>()(name.text) ^ name.vendor.Data1;
    }
    size_t operator()(const VariableKey& name) const { return (*this)(name.View()); }
  };
  struct Equal {
    using is_transparent = void;
    static bool Same(VariableKeyView a, VariableKeyView b) { return a.text == b.text && a.vendor == b.vendor; }
    bool operator()(VariableKeyView a, const VariableKey& b) const { return Same(a, b.View()); }
    bool operator()(const VariableKey& a, VariableKeyView b) const { return Same(a.View(), b); }
    bool operator()(const VariableKey& a, const VariableKey& b) const { return Same(a.View(), b.View()); }
  };
};

struct Variable {
  VariableKey name;
  UINT32 attributes;
  std::vector<UINT8> data;

  bool IsNonVolatile() const { return (attributes & EFI_VARIABLE_NON_VOLATILE) != 0; }
  // What it counts against the store's capacity.
  size_t Footprint() const { return sizeof(EFI_GUID) + (name.text.size() + 1) * sizeof(CHAR16) + data.size(); }
};

class VariableStore {
 public:
  using Iterator = std::list<Variable>::const_iterator;

  VariableStore() = default;
  VariableStore(VariableStore&&) = default;
  VariableStore& operator=(VariableStore&&) = default;

  Iterator begin() const { return variables_.begin(); }
  Iterator end() const { return variables_.end(); }
  Iterator Find(const VariableKeyView& name) const;

  // A variable that exists keeps its place in the order. One without data is deleted.
  void Put(Variable variable);
  // New data for a variable, in its place: `data` itself, or the old data with `data` after it.
  void Replace(Iterator variable, std::span<const UINT8> data, bool append);
  void DropVolatile();

  size_t Footprint(bool non_volatile) const { return footprints_[non_volatile]; }

 private:
  std::list<Variable> variables_;
  std::unordered_map<VariableKey, std::list<Variable>::iterator, VariableKey::Hash, VariableKey::Equal> index_;
  size_t footprints_[2] = {};

  // The variable that Find found last, since a shell writes the same one again and again: a look at it costs less
  // than the name's hash. Forgotten by a move, on both sides, and when a variable goes.
  struct LastFound {
    LastFound() = default;
    LastFound(LastFound&& other) noexcept { other.variable.reset(); }
    LastFound& operator=(LastFound&& other) noexcept {
      variable.reset();
      other.variable.reset();
      return *this;
    }
    std::optional<Iterator> variable;
  };
  mutable LastFound last_found_;
};

}  // namespace board
