// mkdir: creates directories.
#include "lib/shell/command.h"
#include "lib/shell/files.h"
#include "shell/commands/files/messages.h"

namespace shell::level2 {
namespace {

Result<void> MkDirCommandMain(Invocation& call) {
  for (const TextView name : call.Arguments()) {
    const Result<ShellFile> existing = ShellLibOpenFileByName(name);
    if (existing) return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kMkdirExists, name);
    if (existing.Status() == EFI_OUT_OF_RESOURCES) return existing.Status();
    if (!ShellLibCreateDirectory(name)) return call.FailPlain(SHELL_ACCESS_DENIED, msg::kMkdirFailed, name);
  }
  return {};
}

}  // namespace

extern constexpr Command kMkDir = {
    .name = u"mkdir",
    .run = MkDirCommandMain,
    .help = msg::kMkdirHelp,
    .arguments = AtLeast(1),
};

}  // namespace shell::level2
