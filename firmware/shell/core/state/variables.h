// The shell's variables: UEFI variables that hold text, behind a cache. Every read and write goes through here, so the
// two cannot drift apart. Names are compared exactly.
#pragma once

#include <span>

#include "lib/base/string.h"
#include "lib/base/vector.h"
#include "uefi/shell.h"

namespace shell {

inline constexpr EFI_GUID SHELL_VARIABLE_VENDOR_GUID = "158def5a-f656-419c-b027-7a3192c079d2"_guid;

struct SHELL_ENV_CACHE_NODE {
  bool is_volatile() const;

  String Key;
  String Val;
  UINT32 Attributes = 0;
  // A passed environment's value, which stands in front of a persistent variable of that name and is not in the store.
  bool is_overlay = false;
};

// What these two return holds until the next call of any function here.

// In the order of definition.
std::span<const SHELL_ENV_CACHE_NODE> ShellEnvList();
// The place of a variable in that list, or the list's size; the store is not asked. It takes no walk.
size_t ShellEnvPlaceOf(TextView name);
// Whether any name holds a percent sign, which a line can name only by a walk over the list.
bool ShellEnvAnyNameHasPercent();
// Null when not set. A name that the cache lacks is looked for in the store.
const SHELL_ENV_CACHE_NODE* ShellEnvCacheGet(TextView name);

// Sets a variable, read-only or not; an empty value deletes it. A failure leaves the old value.
Result<void> ShellEnvStore(TextView name, TextView value, bool is_volatile);

// Records a command's result in the variable "lasterror".
Result<void> ShellSetLastError(UINT32 code);

// True also of a variable that does not exist.
bool ShellEnvIsVolatile(TextView name);
// Whether only the shell itself may set it.
bool ShellEnvIsReadOnly(TextView name);

// Brings the cache up to date with what other images have stored.
Result<void> ShellEnvCacheBuild();
void ShellEnvCacheFree();
// For a nested shell: takes over the values that its parent holds in front of persistent variables.
Result<void> ShellEnvInheritOverlays(const EFI_SHELL_PROTOCOL& parent);

// Swaps in the environment that a caller passes for one command, and puts every variable back afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment();

  // The texts "name=value", up to a null pointer, replace the volatile variables. Persistent ones stay stored, so a
  // reset in between loses nothing. A null array changes nothing; a text without a name is EFI_INVALID_PARAMETER.
  Result<void> Apply(const CHAR16* const* environment);

 private:
  Vector<SHELL_ENV_CACHE_NODE> saved_;
  bool is_applied_ = false;
};

}  // namespace shell
