#include "shell/commands/debug/input_file.h"

#include "shell/commands/debug/messages.h"

namespace shell::debug1 {

Result<String> FindInput(Invocation& call, TextView name) {
  Result<String> found = ShellLibFindFileOnPath(name);
  if (found.Status() == EFI_OUT_OF_RESOURCES) return call.Fail(SHELL_OUT_OF_RESOURCES, msg::kOutOfMemory);
  if (!found) return call.Fail(SHELL_NOT_FOUND, msg::kFileNotFound, name);
  return found;
}

Result<InputFile> OpenFoundInput(Invocation& call, String found, TextView name) {
  Result<ShellFile> file = ShellLibOpenFileByName(found);
  if (!file) return call.Fail(SHELL_NOT_FOUND, msg::kCannotOpenFile, name);
  return InputFile{std::move(found), std::move(*file)};
}

Result<InputFile> OpenInput(Invocation& call, TextView name) {
  return OpenFoundInput(call, TRY(FindInput(call, name)), name);
}

}  // namespace shell::debug1
