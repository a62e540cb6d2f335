// reset: restarts the machine or switches it off.

#include "lib/base/debug.h"
#include "lib/base/tables.h"
#include "lib/base/text.h"
#include "lib/shell/command.h"
#include "shell/commands/files/messages.h"

namespace shell::level2 {
namespace {

// In the order of EFI_RESET_TYPE.
constexpr SHELL_OPTION_ROW kOptions[] = {{u"-c", OptionValue}, {u"-w", OptionValue}, {u"-s", OptionValue}};

Result<void> ResetCommandMain(Invocation& call) {
  std::optional<EFI_RESET_TYPE> chosen;
  for (const EFI_RESET_TYPE type : {EfiResetCold, EfiResetWarm, EfiResetShutdown}) {
    if (call.Has(kOptions[type].Name) && std::exchange(chosen, type)) return call.TooManyArguments();
  }
  const EFI_RESET_TYPE type = chosen.value_or(EfiResetCold);
  const std::optional<TextView> reason = call.Value(kOptions[type].Name);
  const CHAR16* data = reason ? reason->data() : nullptr;
  const size_t size = reason ? StrSize(*reason) : 0;
  if (type == EfiResetShutdown && DebugOnlyCodeEnabled()) ShellLibPrint(u"Reset with %s (%d bytes)", data, size);
  gRT->ResetSystem(type, EFI_SUCCESS, size, data);
  return {};
}

}  // namespace

extern constexpr Command kReset = {
    .name = u"reset", .run = ResetCommandMain, .help = msg::kResetHelp, .options = kOptions, .arguments = Exactly(0)};

}  // namespace shell::level2
