// setsize: cuts or extends files, and creates those that are missing.

#include "lib/services/file_handle.h"
#include "lib/shell/command.h"
#include "lib/shell/files.h"
#include "lib/shell/numbers.h"
#include "shell/commands/debug/messages.h"

namespace shell::debug1 {
namespace {

Result<void> SetSize(Invocation& call, TextView name, UINT64 size, bool is_first) {
  Result<ShellFile> file = ShellLibOpenFileByName(name, kFileReadWrite);
  if (!file) file = ShellLibOpenFileByName(name, kFileCreate);
  if (!file) return call.Fail(SHELL_INVALID_PARAMETER, is_first ? msg::kFileNotSpecified : msg::kCannotOpenFile, name);

  const Result<void> changed = FileHandleChangeSize(*file, size);
  if (changed.Status() == EFI_VOLUME_FULL) return call.Fail(SHELL_VOLUME_FULL, msg::kVolumeFull);
  if (!changed) return call.Fail(SHELL_INVALID_PARAMETER, msg::kSizeNotChanged, name);
  call.Print(msg::kSizeChanged, name);
  return {};
}

Result<void> SetSizeCommandMain(Invocation& call) {
  // An empty word reads as 0, which would empty the files.
  const Result<UINT64> size = ShellLibTextToUint64(call.Argument(0));
  if (!size || call.Argument(0).empty()) return call.Fail(SHELL_INVALID_PARAMETER, msg::kSizeNotValid);
  for (size_t i = 1; i < call.Arguments().size(); ++i) TRY(SetSize(call, call.Argument(i), *size, i == 1));
  return {};
}

}  // namespace

extern constexpr Command kSetSize = {
    .name = u"setsize", .run = SetSizeCommandMain, .help = msg::kSetsizeHelp, .arguments = AtLeast(2)};

}  // namespace shell::debug1
