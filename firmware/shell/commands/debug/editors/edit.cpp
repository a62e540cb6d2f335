// edit: the full-screen text editor.

#include "lib/base/text.h"
#include "shell/commands/debug/editors/files.h"
#include "shell/commands/debug/editors/text_editor.h"
#include "shell/commands/debug/messages.h"

namespace shell::debug1 {
namespace {

// Goes to the root of the first mapping on the search path.
Result<void> ChooseCurrentDirectory() {
  constexpr TextView kCurrentDirectoryEntry = u".\\;";
  const TextView path = Mid(ShellLibGetEnv(u"path").value_or(u""), kCurrentDirectoryEntry.size());
  const TextView entry = SplitOnce(path, u';').before;
  if (entry.empty()) return Error(EFI_NOT_FOUND);
  const String root = TRY(String::Copy(Left(entry, SplitOnce(entry, u'\\').before.size() + 1)));
  return gShellLibProtocol->SetCurDir(nullptr, root.CStr());
}

Error FailToStart(Invocation& call, EFI_STRING_ID reason) {
  call.Print(reason);
  return call.FailPlain(SHELL_UNSUPPORTED, msg::kEditInitFailed);
}

Result<void> EditCommandMain(Invocation& call) {
  const bool is_named = !call.Arguments().empty();
  if (is_named && !editors::EditFileNameAllowed(call.Argument(0))) return call.InvalidArgument(call.Argument(0));
  if (!ShellLibGetCurDir()) Ignore(ChooseCurrentDirectory());
  Result<String> name = is_named ? String::Copy(call.Argument(0)) : editors::FirstFreeNewFileName(u"txt");
  if (!name) return FailToStart(call, msg::kEditNoFileBuffer);

  editors::TextEditor editor(call);
  if (!editor.Start()) return FailToStart(call, msg::kEditorNoScreen);
  Result<void> outcome = editor.FileBufferLoad(*std::move(name));
  if (outcome) outcome = editor.Run();
  editor.Finish();
  if (outcome || outcome.Status() == EFI_OUT_OF_RESOURCES) return outcome;
  if (editor.LastMessage().empty()) return call.FailPlain(SHELL_UNSUPPORTED, msg::kEditUnknown);
  return call.FailPlain(SHELL_UNSUPPORTED, msg::kEditFailed, editor.LastMessage());
}

}  // namespace

extern constexpr Command kEdit = {
    .name = u"edit", .run = EditCommandMain, .help = msg::kEditHelp, .arguments = AtMost(1)};

}  // namespace shell::debug1
