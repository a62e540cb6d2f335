#include "shell/core/line/execute.h"

#include "lib/base/text.h"
#include "shell/core/line/images.h"
#include "shell/core/line/run_line.h"
#include "shell/core/state/core_state.h"
#include "shell/core/state/variables.h"

namespace shell {
namespace {

bool ShellNestingEnabled() {
  if (!ShellHasOption(StartupOption::kNoNest)) return true;
  const SHELL_ENV_CACHE_NODE* switched_off = ShellEnvCacheGet(u"nonesting");
  return switched_off == nullptr || !EqualsNoCase(switched_off->Val, u"True");
}

Result<EFI_STATUS> ShellExecuteInProcess(TextView line, const CHAR16* const* environment) {
  ScopedEnvironment passed;
  TRY(passed.Apply(environment));
  return ShellRunLineStatus(line);
}

Result<EFI_STATUS> ExecuteInNestedShell(EFI_HANDLE parent, TextView line, const CHAR16* const* environment) {
  const DevicePath shell = TRY(DevPathAppend(gShellInfoObject.ImageDevicePath, gShellInfoObject.ImageFilePath));
  // Without a word to run, the nested shell would turn to startup.nsh.
  if (Trim(line).empty()) return StatusValue(EFI_SUCCESS);
  return ShellExecuteDevicePath(parent, shell, TRY(String::Join({u"Shell.efi -_exit ", line})), environment);
}

}  // namespace

EFI_STATUS EFIAPI ShellProtocolExecute(const EFI_HANDLE* parent_image, const CHAR16* command_line,
                                       const CHAR16* const* environment, EFI_STATUS* command_status) {
  const bool nests = ShellNestingEnabled();
  if (nests && parent_image == nullptr) return EFI_INVALID_PARAMETER;
  const Result<EFI_STATUS> ended = nests ? ExecuteInNestedShell(*parent_image, ViewOf(command_line), environment)
                                         : ShellExecuteInProcess(ViewOf(command_line), environment);
  if (command_status != nullptr) *command_status = ended ? *ended : ended.Status();
  return ended.Status();
}

}  // namespace shell
