#include "shell/core/startup/prompt.h"

#include "lib/base/tables.h"
#include "lib/shell/files.h"
#include "shell/core/console/logger.h"
#include "shell/core/line/run_line.h"
#include "shell/core/state/kept_strings.h"
#include "shell/core/state/print.h"
#include "shell/core/state/script_stack.h"
#include "shell/core/streams/shell_files.h"

namespace shell {
namespace {

// The input may be another shell's, so it is known by its answer and not by its address.
bool IsLineEditor(FileRef input) {
  CHAR16 nothing = 0;
  UINTN size = 0;
  return input.Get()->Read(input.Get(), &size, &nothing) == EFI_BUFFER_TOO_SMALL;
}

void ForgetBreak() { gBS->CheckEvent(gShellInfoObject.NewEfiShellProtocol->ExecutionBreak); }

// A line is at most a screenful.
Result<String> ReadTypedLine(FileRef input) {
  UINTN columns = 0;
  UINTN rows = 0;
  TRY(gST->ConOut->QueryMode(gST->ConOut, gST->ConOut->Mode->Mode, &columns, &rows));
  String line;
  TRY(line.Resize(columns * rows));
  line.Truncate(TRY(input.Read(MutableBytesOf(line))) / sizeof(CHAR16));
  // A CTRL-C from before the line was entered would cut its script short, without a word.
  ForgetBreak();
  return line;
}

// Takes no more than the line, since its command may read on.
Result<String> ReadRedirectedLine(FileRef input) {
  String line;
  for (CHAR16 character = 0; character != CHAR_LINEFEED;) {
    if (!input.ReadExactly(MutableBytesOf(character))) {
      if (line.empty()) return Error(EFI_END_OF_FILE);
      break;
    }
    const bool is_text = character != kByteOrderMark && character != CHAR_CARRIAGE_RETURN &&
                         character != CHAR_LINEFEED && character != CHAR_NULL;
    if (is_text) TRY(line.Append(character));
  }
  return line;
}

// Fails only when no line could be read.
Result<void> ShellPromptAndRun() {
  const KeptStringScope kept_strings;
  const FileRef input = FileOf(gShellInfoObject.NewShellParametersProtocol->StdIn);
  gST->ConOut->SetCursorPosition(gST->ConOut, 0, gST->ConOut->Mode->CursorRow);
  PrintPrompt();
  const String line = TRY(IsLineEditor(input) ? ReadTypedLine(input) : ReadRedirectedLine(input));
  Ignore(ShellRunLine(line));
  return {};
}

}  // namespace

void ShellPromptLoop() {
  while (!ShellCommandExitRequested()) {
    gShellInfoObject.PageBreakEnabled = PcdShellPageBreakAtPrompt;
    LoggerStartPage();
    // A CTRL-C may have come too late for the last command.
    ForgetBreak();
    if (ShellPromptAndRun().Status() == EFI_END_OF_FILE) return;
  }
}

}  // namespace shell
