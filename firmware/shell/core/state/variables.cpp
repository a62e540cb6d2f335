#include "shell/core/state/variables.h"

#include "lib/base/debug.h"
#include "lib/base/text.h"
#include "shell/core/state/core_state.h"
#include "shell/core/state/text_variable.h"

namespace shell {
namespace {

using Variable = SHELL_ENV_CACHE_NODE;
using VariableList = Vector<Variable>;

constexpr TextView kReadOnlyNames[] = {u"cwd",         u"Lasterror",       u"profiles", u"uefishellsupport",
                                       u"uefiversion", u"uefishellversion"};

// Finds a variable of a list by name without walking the list, since a shell may hold thousands. It keeps places in
// the list: whoever changes the list but by appending builds it anew. An index that pool cannot hold stays empty, and
// a search then walks the list.
class NameIndex {
 public:
  void Build(std::span<const Variable> list) {
    slots_ = {};
    names_with_percent_ = 0;
    for (const Variable& variable : list) names_with_percent_ += variable.Key.View().contains(u'%') ? 1 : 0;
    if (list.empty()) return;
    size_t count = 16;
    while (count < 2 * list.size()) count *= 2;
    Result<Vector<UINT32>> slots = Vector<UINT32>::WithSize(count);
    if (!slots) return;
    slots_ = std::move(*slots);
    for (size_t i = 0; i < list.size(); ++i) Insert(list, i);
  }
  // After list.back() was appended.
  void Added(std::span<const Variable> list) {
    if (2 * list.size() > slots_.size()) return Build(list);
    names_with_percent_ += list.back().Key.View().contains(u'%') ? 1 : 0;
    Insert(list, list.size() - 1);
  }
  bool HasNameWithPercent() const { return names_with_percent_ != 0; }
  // The variable's place, or list.size().
  size_t Find(std::span<const Variable> list, TextView name) const {
    if (slots_.empty()) {
      size_t i = 0;
      while (i < list.size() && list[i].Key != name) ++i;
      return i;
    }
    for (size_t slot = Hash(name) & Mask();; slot = (slot + 1) & Mask()) {
      if (slots_[slot] == 0) return list.size();
      if (list[slots_[slot] - 1].Key == name) return slots_[slot] - 1;
    }
  }

 private:
  static UINT32 Hash(TextView name) {
    UINT32 hash = 2166136261u;
    for (const CHAR16 unit : name) hash = (hash ^ unit) * 16777619u;
    return hash;
  }
  size_t Mask() const { return slots_.size() - 1; }
  void Insert(std::span<const Variable> list, size_t place) {
    size_t slot = Hash(list[place].Key) & Mask();
    while (slots_[slot] != 0) slot = (slot + 1) & Mask();
    slots_[slot] = static_cast<UINT32>(place + 1);
  }

  Vector<UINT32> slots_;  // a place plus one, or 0 for none
  size_t names_with_percent_ = 0;
};

// A list of variables with its index.
struct IndexedList {
  static IndexedList Of(VariableList list) {
    IndexedList indexed{std::move(list), {}};
    indexed.index.Build(indexed.list);
    return indexed;
  }
  Variable* Find(TextView name) {
    const size_t place = index.Find(list, name);
    return place < list.size() ? &list[place] : nullptr;
  }
  Result<void> Append(Variable variable) {
    TRY(list.Append(std::move(variable)));
    index.Added(list);
    return {};
  }
  void Erase(const Variable* variable) {
    list.Erase(list.IndexOf(variable));
    index.Build(list);
  }
  void EraseIf(auto&& matches) {
    if (list.EraseIf(matches) != 0) index.Build(list);
  }

  VariableList list;
  NameIndex index;
};

// In the order of definition, which decides how lines expand.
constinit IndexedList gShellEnvCache;
constinit String gSpareValue;

Result<Variable> MakeVariable(TextView name, TextView value, UINT32 attributes) {
  return Variable{TRY(String::Copy(name)), TRY(String::Copy(value)), attributes};
}

Result<void> Write(const Variable& variable) {
  return WriteTextVariable(variable.Key.CStr(), SHELL_VARIABLE_VENDOR_GUID, variable.Val, variable.Attributes);
}

Result<TextVariable> ReadStored(TextView name) {
  const Terminated terminated(name);
  return ReadTextVariable(TRY(terminated.CStr()), SHELL_VARIABLE_VENDOR_GUID);
}

Result<VariableList> ShellEnvReadAll() {
  VariableList list;
  for (VariableName& listed : TRY(ListVariables())) {
    if (listed.vendor != SHELL_VARIABLE_VENDOR_GUID) continue;
    TextVariable stored = TRY(ReadTextVariable(listed.name.CStr(), listed.vendor));
    TRY(list.Append({std::move(listed.name), std::move(stored.text), stored.attributes}));
  }
  return list;
}

// Whatever can fail is done before the cache changes.
Result<void> ShellEnvCachePut(TextView name, TextView value, UINT32 attributes) {
  Variable* cached = gShellEnvCache.Find(name);
  if (cached == nullptr) {
    Variable added = TRY(MakeVariable(name, value, attributes));
    TRY(gShellEnvCache.list.Reserve(gShellEnvCache.list.size() + 1));
    TRY(Write(added));
    return gShellEnvCache.Append(std::move(added));
  }
  // The new value is built in the block that an earlier one left, and the old one's block is kept for the next.
  TRY(gSpareValue.Assign(value));
  if (!cached->is_overlay || attributes != cached->Attributes) {
    TRY(WriteTextVariable(cached->Key.CStr(), SHELL_VARIABLE_VENDOR_GUID, gSpareValue, attributes));
    cached->Attributes = attributes;
    cached->is_overlay = false;
  }
  std::swap(cached->Val, gSpareValue);
  return {};
}

Result<void> ShellEnvCacheRemove(TextView name) {
  const Variable* cached = gShellEnvCache.Find(name);
  Result<void> deleted;
  if (cached == nullptr || !cached->is_overlay) {
    deleted = DeleteVariable(TRY(String::Copy(name)).CStr(), SHELL_VARIABLE_VENDOR_GUID);
  }
  const bool is_gone = deleted || deleted.Status() == EFI_NOT_FOUND;
  if (cached != nullptr && is_gone) gShellEnvCache.Erase(cached);
  return deleted;
}

Result<void> Overlay(Variable& variable, TextView value) {
  TRY(variable.Val.Assign(value));
  variable.Attributes = kVolatileBootVariable;
  variable.is_overlay = true;
  return {};
}

Result<void> ShellEnvApplyArray(const CHAR16* const* environment) {
  for (size_t i = gShellEnvCache.list.size(); i-- > 0;) {
    if (gShellEnvCache.list[i].is_volatile()) TRY(ShellEnvCacheRemove(gShellEnvCache.list[i].Key));
  }
  // Brings back the persistent variables behind earlier overlays.
  TRY(ShellEnvCacheBuild());
  for (; *environment != nullptr; ++environment) {
    const auto [name, value, found] = SplitOnce(ViewOf(*environment), u'=');
    Variable* known = gShellEnvCache.Find(name);
    const bool is_persistent = known != nullptr && !known->is_volatile();
    TRY(is_persistent ? Overlay(*known, value) : ShellEnvCachePut(name, value, kVolatileBootVariable));
  }
  return {};
}

// Makes the variables those of the list, and writes only what differs.
void ShellEnvReplaceAll(VariableList wanted_list) {
  IndexedList wanted = IndexedList::Of(std::move(wanted_list));
  IndexedList stored = IndexedList::Of(ShellEnvReadAll().ValueOr({}));
  for (const Variable& variable : stored.list) {
    if (wanted.Find(variable.Key) == nullptr) Ignore(DeleteVariable(variable.Key.CStr(), SHELL_VARIABLE_VENDOR_GUID));
  }
  for (const Variable& variable : wanted.list) {
    const Variable* now = stored.Find(variable.Key);
    const bool is_same = now != nullptr && now->Val == variable.Val.View() && now->Attributes == variable.Attributes;
    if (!variable.is_overlay && !is_same) Ignore(Write(variable));
  }
  gShellEnvCache = std::move(wanted);
  Ignore(ShellEnvCacheBuild());
}

}  // namespace

bool SHELL_ENV_CACHE_NODE::is_volatile() const { return (Attributes & EFI_VARIABLE_NON_VOLATILE) == 0; }

std::span<const SHELL_ENV_CACHE_NODE> ShellEnvList() { return gShellEnvCache.list; }

size_t ShellEnvPlaceOf(TextView name) { return gShellEnvCache.index.Find(gShellEnvCache.list, name); }

bool ShellEnvAnyNameHasPercent() { return gShellEnvCache.index.HasNameWithPercent(); }

const SHELL_ENV_CACHE_NODE* ShellEnvCacheGet(TextView name) {
  if (const Variable* cached = gShellEnvCache.Find(name)) return cached;
  if (name.empty() || !ReadStored(name) || !ShellEnvCacheBuild()) return nullptr;
  return gShellEnvCache.Find(name);
}

Result<void> ShellEnvStore(TextView name, TextView value, bool is_volatile) {
  if (name.empty()) return Error(EFI_INVALID_PARAMETER);
  return value.empty() ? ShellEnvCacheRemove(name) : ShellEnvCachePut(name, value, TextVariableAttributes(is_volatile));
}

// Asks the store: on this answer hangs whether a persistent value is overwritten. Only the attributes count, so the
// value is not made into text: output sent to a variable asks this for each piece that it adds.
bool ShellEnvIsVolatile(TextView name) {
  if (const Variable* cached = gShellEnvCache.Find(name); cached != nullptr && cached->is_overlay) return true;
  const Terminated terminated(name);
  const Result<const CHAR16*> variable_name = terminated.CStr();
  if (!variable_name) return false;
  const Result<VariableContents> stored = ReadVariableWithAttributes(*variable_name, SHELL_VARIABLE_VENDOR_GUID);
  return stored ? (stored->attributes & EFI_VARIABLE_NON_VOLATILE) == 0 : stored.Status() == EFI_NOT_FOUND;
}

bool ShellEnvIsReadOnly(TextView name) {
  for (const TextView read_only : kReadOnlyNames) {
    if (EqualsNoCase(name, read_only)) return true;
  }
  return EqualsNoCase(name, TextView(u"nonesting")) && !ShellHasOption(StartupOption::kNoNest);
}

Result<void> ShellSetLastError(UINT32 code) {
  CHAR16 buffer[sizeof("0xFFFFFFFF")];
  const TextView text(buffer, StrFormat(buffer, u"0x%x", code));
  if (DebugOnlyCodeEnabled()) Ignore(ShellEnvStore(u"debuglasterror", text, true));
  return ShellEnvStore(u"lasterror", text, true);
}

// Known variables keep their places, because their order decides how lines expand.
Result<void> ShellEnvCacheBuild() {
  IndexedList stored = IndexedList::Of(TRY(ShellEnvReadAll()));
  TRY(gShellEnvCache.list.Reserve(gShellEnvCache.list.size() + stored.list.size()));
  gShellEnvCache.EraseIf([&](const Variable& known) { return !known.is_overlay && !stored.Find(known.Key); });
  for (Variable& variable : stored.list) {
    Variable* known = gShellEnvCache.Find(variable.Key);
    if (known == nullptr) {
      TRY(gShellEnvCache.Append(std::move(variable)));
    } else if (!known->is_overlay) {
      *known = std::move(variable);
    }
  }
  return {};
}

void ShellEnvCacheFree() {
  gShellEnvCache = {};
  gSpareValue = {};
}

Result<void> ShellEnvInheritOverlays(const EFI_SHELL_PROTOCOL& parent) {
  const bool has_attributes = parent.MajorVersion > 2 || (parent.MajorVersion == 2 && parent.MinorVersion >= 1);
  if (!has_attributes) return {};
  for (Variable& variable : gShellEnvCache.list) {
    if (variable.is_volatile()) continue;
    UINT32 attributes = variable.Attributes;
    const CHAR16* value = parent.GetEnvEx(variable.Key.CStr(), &attributes);
    if (value != nullptr && (attributes & EFI_VARIABLE_NON_VOLATILE) == 0) TRY(Overlay(variable, value));
  }
  return {};
}

ScopedEnvironment::~ScopedEnvironment() {
  if (is_applied_) ShellEnvReplaceAll(std::move(saved_));
}

Result<void> ScopedEnvironment::Apply(const CHAR16* const* environment) {
  if (environment == nullptr) return {};
  for (const CHAR16* const* entry = environment; *entry != nullptr; ++entry) {
    const auto [name, value, found] = SplitOnce(ViewOf(*entry), u'=');
    if (!found || name.empty()) return Error(EFI_INVALID_PARAMETER);
  }

  TRY(ShellEnvCacheBuild());
  for (const Variable& variable : gShellEnvCache.list) {
    TRY(saved_.Append(TRY(MakeVariable(variable.Key, variable.Val, variable.Attributes))));
    saved_.back().is_overlay = variable.is_overlay;
  }
  is_applied_ = true;
  return ShellEnvApplyArray(environment);
}

}  // namespace shell
