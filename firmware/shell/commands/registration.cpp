#include "shell/commands/registration.h"

#include "lib/base/scope.h"
#include "shell/core/state/build_settings.h"
#include "shell/core/state/commands.h"

namespace shell {

Result<void> RegisterCommandSet(const CommandSet& set) {
  if (set.support_level > PcdShellSupportLevel) return {};
  if (set.profile_bit != 0 && (kShellProfileMask & set.profile_bit) == 0) return {};
  TRY(InstallCommandStrings(set));
  ScopeGuard undo([&set] { UninstallCommandStrings(set); });
  for (const Command* command : set.commands) {
    const Result<void> registered = ShellCommandRegister(set, *command);
    if (registered.Status() != EFI_ALREADY_STARTED) TRY(registered.Status());
  }
  for (const CommandAlias& alias : set.aliases) TRY(ShellCommandAddAlias(alias));
  undo.Dismiss();
  return {};
}

}  // namespace shell
