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

constinit VariableList gShellEnvCache;

Variable* Find(VariableList& list, TextView name) {
  return list.FindIf([name](const Variable& variable) { return variable.Key == name; });
}

Result<Variable> MakeVariable(TextView name, TextView value, UINT32 attributes) {
  return Variable{TRY(String::Copy(name)), TRY(String::Copy(value)), attributes};
}

Result<void> Write(const Variable& variable) {
  return WriteTextVariable(variable.Key.CStr(), SHELL_VARIABLE_VENDOR_GUID, variable.Val, variable.Attributes);
}

Result<TextVariable> ReadStored(TextView name) {
  return ReadTextVariable(TRY(String::Copy(name)).CStr(), SHELL_VARIABLE_VENDOR_GUID);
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
  Variable* cached = Find(gShellEnvCache, name);
  if (cached == nullptr) {
    Variable added = TRY(MakeVariable(name, value, attributes));
    TRY(gShellEnvCache.Reserve(gShellEnvCache.size() + 1));
    TRY(Write(added));
    return gShellEnvCache.Append(std::move(added));
  }
  String text = TRY(String::Copy(value));
  if (!cached->is_overlay || attributes != cached->Attributes) {
    TRY(WriteTextVariable(cached->Key.CStr(), SHELL_VARIABLE_VENDOR_GUID, text, attributes));
    cached->Attributes = attributes;
    cached->is_overlay = false;
  }
  cached->Val = std::move(text);
  return {};
}

Result<void> ShellEnvCacheRemove(TextView name) {
  const Variable* cached = Find(gShellEnvCache, name);
  Result<void> deleted;
  if (cached == nullptr || !cached->is_overlay) {
    deleted = DeleteVariable(TRY(String::Copy(name)).CStr(), SHELL_VARIABLE_VENDOR_GUID);
  }
  const bool is_gone = deleted || deleted.Status() == EFI_NOT_FOUND;
  if (cached != nullptr && is_gone) gShellEnvCache.Erase(gShellEnvCache.IndexOf(cached));
  return deleted;
}

Result<void> Overlay(Variable& variable, TextView value) {
  TRY(variable.Val.Assign(value));
  variable.Attributes = kVolatileBootVariable;
  variable.is_overlay = true;
  return {};
}

Result<void> ShellEnvApplyArray(const CHAR16* const* environment) {
  for (size_t i = gShellEnvCache.size(); i-- > 0;) {
    if (gShellEnvCache[i].is_volatile()) TRY(ShellEnvCacheRemove(gShellEnvCache[i].Key));
  }
  // Brings back the persistent variables behind earlier overlays.
  TRY(ShellEnvCacheBuild());
  for (; *environment != nullptr; ++environment) {
    const auto [name, value, found] = SplitOnce(ViewOf(*environment), u'=');
    Variable* known = Find(gShellEnvCache, name);
    const bool is_persistent = known != nullptr && !known->is_volatile();
    TRY(is_persistent ? Overlay(*known, value) : ShellEnvCachePut(name, value, kVolatileBootVariable));
  }
  return {};
}

// Makes the variables those of the list, and writes only what differs.
void ShellEnvReplaceAll(VariableList wanted) {
  VariableList stored = ShellEnvReadAll().ValueOr({});
  for (const Variable& variable : stored) {
    if (Find(wanted, variable.Key) == nullptr) Ignore(DeleteVariable(variable.Key.CStr(), SHELL_VARIABLE_VENDOR_GUID));
  }
  for (const Variable& variable : wanted) {
    const Variable* now = Find(stored, variable.Key);
    const bool is_same = now != nullptr && now->Val == variable.Val.View() && now->Attributes == variable.Attributes;
    if (!variable.is_overlay && !is_same) Ignore(Write(variable));
  }
  gShellEnvCache = std::move(wanted);
  Ignore(ShellEnvCacheBuild());
}

}  // namespace

bool SHELL_ENV_CACHE_NODE::is_volatile() const { return (Attributes & EFI_VARIABLE_NON_VOLATILE) == 0; }

std::span<const SHELL_ENV_CACHE_NODE> ShellEnvList() { return gShellEnvCache; }

const SHELL_ENV_CACHE_NODE* ShellEnvCacheGet(TextView name) {
  if (const Variable* cached = Find(gShellEnvCache, name)) return cached;
  if (name.empty() || !ReadStored(name) || !ShellEnvCacheBuild()) return nullptr;
  return Find(gShellEnvCache, name);
}

Result<void> ShellEnvStore(TextView name, TextView value, bool is_volatile) {
  if (name.empty()) return Error(EFI_INVALID_PARAMETER);
  return value.empty() ? ShellEnvCacheRemove(name) : ShellEnvCachePut(name, value, TextVariableAttributes(is_volatile));
}

// Asks the store: on this answer hangs whether a persistent value is overwritten.
bool ShellEnvIsVolatile(TextView name) {
  if (const Variable* cached = Find(gShellEnvCache, name); cached != nullptr && cached->is_overlay) return true;
  const Result<TextVariable> stored = ReadStored(name);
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
  VariableList stored = TRY(ShellEnvReadAll());
  TRY(gShellEnvCache.Reserve(gShellEnvCache.size() + stored.size()));
  gShellEnvCache.EraseIf([&](const Variable& known) { return !known.is_overlay && !Find(stored, known.Key); });
  for (Variable& variable : stored) {
    Variable* known = Find(gShellEnvCache, variable.Key);
    if (known == nullptr) {
      TRY(gShellEnvCache.Append(std::move(variable)));
    } else if (!known->is_overlay) {
      *known = std::move(variable);
    }
  }
  return {};
}

void ShellEnvCacheFree() { gShellEnvCache = {}; }

Result<void> ShellEnvInheritOverlays(const EFI_SHELL_PROTOCOL& parent) {
  const bool has_attributes = parent.MajorVersion > 2 || (parent.MajorVersion == 2 && parent.MinorVersion >= 1);
  if (!has_attributes) return {};
  for (Variable& variable : gShellEnvCache) {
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
  for (const Variable& variable : gShellEnvCache) {
    TRY(saved_.Append(TRY(MakeVariable(variable.Key, variable.Val, variable.Attributes))));
    saved_.back().is_overlay = variable.is_overlay;
  }
  is_applied_ = true;
  return ShellEnvApplyArray(environment);
}

}  // namespace shell
