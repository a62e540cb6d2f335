// cls: clears the screen, perhaps to another colour.

#include "lib/base/tables.h"
#include "lib/shell/command.h"
#include "shell/commands/console/messages.h"

namespace shell::level3 {
namespace {

Result<void> ClsCommandMain(Invocation& call) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* console = gST->ConOut;
  if (call.Arguments().empty()) {
    console->ClearScreen(console);
    return {};
  }
  const TextView color = call.Argument(0);
  if (color.size() != 1 || color[0] < u'0' || color[0] > u'7') return call.InvalidArgument(color);
  const UINTN background = color[0] - u'0';
  EFI_STATUS status = console->SetAttribute(console, EFI_TEXT_ATTR(EFI_WHITE - background, background));
  if (!EFI_ERROR(status)) status = console->ClearScreen(console);
  if (EFI_ERROR(status)) return call.Fail(SHELL_DEVICE_ERROR, msg::kStatus, status);
  return {};
}

}  // namespace

extern constexpr Command kCls = {.name = u"cls", .run = ClsCommandMain, .help = msg::kClsHelp, .arguments = AtMost(1)};

}  // namespace shell::level3
