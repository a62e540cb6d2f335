// stall: waits for a number of microseconds.

#include "lib/base/tables.h"
#include "shell/commands/script/level1.h"
#include "shell/commands/script/messages.h"

namespace shell::level1 {
namespace {

// A word that is no number returns its error before the wait begins.
Result<void> StallCommandMain(Invocation& call) {
  // The boot service takes microseconds, so the number is passed on without conversion.
  if (EFI_ERROR(gBS->Stall(TRY(call.Number(call.Argument(0))))))
    return call.Fail(SHELL_DEVICE_ERROR, msg::kStallFailed);
  return {};
}

}  // namespace

extern constexpr Command kStall = {
    .name = u"stall",
    .run = StallCommandMain,
    .help = Level1Help(msg::kStallHelp),
    .arguments = Exactly(1),
    .affects_last_error = false,
};

}  // namespace shell::level1
