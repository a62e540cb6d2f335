/*
 * Stands in for the console in the system table: a call goes on to the real console first, and
 * what succeeds there is mirrored in a scroll-back history that can repaint the screen later.
 * Installing makes the record and swaps it in; removing puts the old console back. Output passes
 * the silenced, halted and stopped checks in turn, then is written whole or, with page breaks on,
 * row by row. Scrolling paints straight onto the real console, so the live view must be back
 * before more is written.
 */
#include "shell/core/console/logger.h"

#include "lib/base/scope.h"
#include "lib/base/served.h"
#include "lib/base/text.h"
#include "lib/services/event.h"
#include "lib/services/protocol.h"
#include "lib/shell/prompt.h"
#include "shell/core/console/output.h"
#include "shell/core/console/scrollback.h"
#include "shell/core/messages.h"
#include "shell/core/protocol/key_monitors.h"
#include "shell/core/state/core_state.h"

namespace shell {

using Console = EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL;

struct CONSOLE_LOGGER_RECORD : Console {
  static constexpr UINT32 kSignature = 'c' | 'o' << 8 | 'P' << 16 | 'D' << 24;

  // Before each member, as the record is reached from its protocol.
  void Enter() const { ASSERT(Signature == kSignature); }

  UINT32 Signature = kSignature;
  // This and the handle are read from the system table as the record is made, so that must happen
  // before SetSystemConsole, or the logger would forward to itself.
  Console* OldConOut = gST->ConOut;
  EFI_HANDLE OldConOutHandle = gST->ConsoleOutHandle;
  UINTN ScreenCount = 0;
  Scrollback History;
  // Off from a "Q" at a page break until the next prompt.
  bool LoggingEnabled = true;
  // Counts the row ends written with page breaks on; unpaged output leaves it alone.
  UINTN RowsSincePause = 0;
  InstalledProtocol Installed;
};

namespace {

using Logger = CONSOLE_LOGGER_RECORD;

// OutputString, ClearScreen and SetCursorPosition begin with this, so that a silenced shell
// touches neither the real console nor the history.
Result<void> RefuseIfSilenced() { return ShellHasOption(StartupOption::kNoConsoleOut) ? EFI_UNSUPPORTED : EFI_SUCCESS; }

Result<void> LoggerResetHistory(Logger& logger) {
  // The mode is shared with the real console, not copied, so a cursor column read through the
  // logger is the current one.
  logger.Mode = logger.OldConOut->Mode;
  return logger.History.Reset(*logger.OldConOut, logger.ScreenCount);
}

// After CTRL-S, waits for any other key.
void WaitWhileHalted() {
  if (!gShellInfoObject.HaltOutput) return;
  auto* keyboard = FindProtocol<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL>(gST->ConsoleInHandle);
  while (keyboard != nullptr && gShellInfoObject.HaltOutput) {
    // Cleared before the wait, so that a failed wait or read lets output go on instead of halting
    // it for good. Another CTRL-S sets it again and the loop waits for one more key.
    gShellInfoObject.HaltOutput = false;
    EFI_KEY_DATA key = {};
    if (!WaitForAny({keyboard->WaitForKeyEx}) || EFI_ERROR(keyboard->ReadKeyStrokeEx(keyboard, &key))) return;
    if (IsHaltKey(key)) gShellInfoObject.HaltOutput = true;
  }
}

Result<void> LoggerWriteAndRecord(Logger& logger, TextView text) {
  TRY(WriteToConsole(*logger.OldConOut, BytesOf(text)));
  // Recorded only once the console has taken the text, so a failed write adds nothing to the
  // history.
  logger.History.Record(text);
  return {};
}

Result<void> LoggerPageBreakPrompt(Logger& logger) {
  // Text written through the logger while the question is open must not ask again. The old value
  // comes back on every way out.
  const ScopedValue unpaged(gShellInfoObject.PageBreakEnabled, false);
  const SHELL_PROMPT_ANSWER answer =
      TRY(ShellLibPromptUserHii(PromptQuitContinue, {gShellInfoObject.HiiHandle, msg::kContinueOrBreak}));
  if (answer == PromptAnswerQuit) {
    logger.LoggingEnabled = false;
    gBS->SignalEvent(gShellInfoObject.NewEfiShellProtocol->ExecutionBreak);
    return EFI_DEVICE_ERROR;
  }
  logger.RowsSincePause = 0;
  return {};
}

// The length of the text up to where it ends a row: at a line feed, or one column short of the screen's edge.
std::optional<size_t> FindRowEnd(TextView text, size_t column, size_t columns) {
  // With 80 columns and the cursor at column 0, 79 plain characters end a row and give 79. The
  // next piece then starts at column 79, where its first character wraps to 0, and runs for 80.
  // After a line feed the caller takes the column afresh from the mode.
  for (size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case CHAR_LINEFEED: return i + 1;
      case CHAR_CARRIAGE_RETURN: column = 0; break;
      case CHAR_BACKSPACE: column -= column > 0 ? 1 : 0; break;
      default:
        column = (column + 1) % columns;
        if (column == columns - 1) return i + 1;
    }
  }
  return std::nullopt;
}

Result<void> LoggerWriteWithPageBreak(Logger& logger, TextView text) {
  const ScreenSize screen = TRY(ScreenSizeOf(*logger.OldConOut));
  while (const std::optional<size_t> length = FindRowEnd(text, logger.Mode->CursorColumn, screen.columns)) {
    TRY(LoggerWriteAndRecord(logger, Left(text, *length)));
    text.remove_prefix(*length);
    // On 25 rows this asks after the 24th row end, which leaves a row for the question. A "Q" or a
    // failed prompt drops the rest of the text.
    if (++logger.RowsSincePause >= screen.rows - 1 && !LoggerPageBreakPrompt(logger)) return EFI_DEVICE_ERROR;
  }
  return LoggerWriteAndRecord(logger, text);
}

EFI_STATUS LoggerConOutReset(Logger& logger, BOOLEAN extended_verification) {
  TRY(logger.OldConOut->Reset(logger.OldConOut, extended_verification));
  // The console has been reset by now, so a history that can't be rebuilt costs only the
  // scroll-back, not the call.
  Ignore(LoggerResetHistory(logger));
  return EFI_SUCCESS;
}

EFI_STATUS LoggerConOutOutputString(Logger& logger, const CHAR16* text) {
  TRY(RefuseIfSilenced());
  // Comes after the silenced check, so a silenced shell never waits for a key here, and before the
  // test below, which then sees the state after the wait.
  WaitWhileHalted();
  if (!logger.LoggingEnabled) return EFI_DEVICE_ERROR;
  const auto write = gShellInfoObject.PageBreakEnabled ? LoggerWriteWithPageBreak : LoggerWriteAndRecord;
  return write(logger, ViewOf(text)).Status();
}

EFI_STATUS LoggerConOutTestString(Logger& logger, const CHAR16* text) {
  Console* old = logger.OldConOut;
  return old->TestString(old, text);
}

EFI_STATUS LoggerConOutQueryMode(Logger& logger, UINTN mode, UINTN* columns, UINTN* rows) {
  Console* old = logger.OldConOut;
  return old->QueryMode(old, mode, columns, rows);
}

EFI_STATUS LoggerConOutClearScreen(Logger& logger) {
  TRY(RefuseIfSilenced());
  TRY(logger.OldConOut->ClearScreen(logger.OldConOut));
  logger.History.Clear();
  return EFI_SUCCESS;
}

EFI_STATUS LoggerConOutSetMode(Logger& logger, UINTN mode) {
  TRY(logger.OldConOut->SetMode(logger.OldConOut, mode));
  Ignore(LoggerResetHistory(logger));
  // Brings screen and history to the same blank start. Its status is dropped because the mode has
  // already changed.
  LoggerConOutClearScreen(logger);
  return EFI_SUCCESS;
}

EFI_STATUS LoggerConOutSetAttribute(Logger& logger, UINTN attribute) {
  TRY(logger.OldConOut->SetAttribute(logger.OldConOut, attribute));
  logger.History.SetAttribute(attribute);
  return EFI_SUCCESS;
}

EFI_STATUS LoggerConOutSetCursorPosition(Logger& logger, UINTN column, UINTN row) {
  TRY(RefuseIfSilenced());
  TRY(logger.OldConOut->SetCursorPosition(logger.OldConOut, column, row));
  logger.History.SetCursor(column, row);
  return EFI_SUCCESS;
}

EFI_STATUS LoggerConOutEnableCursor(Logger& logger, BOOLEAN is_visible) {
  TRY(logger.OldConOut->EnableCursor(logger.OldConOut, is_visible));
  logger.History.SetCursorVisible(is_visible != 0);
  return EFI_SUCCESS;
}

// Mode is null in this table; LoggerResetHistory sets it before the record is installed.
constexpr Console kLoggerMembers = {
    .Reset = Member<LoggerConOutReset>::Call,
    .OutputString = Member<LoggerConOutOutputString>::Call,
    .TestString = Member<LoggerConOutTestString>::Call,
    .QueryMode = Member<LoggerConOutQueryMode>::Call,
    .SetMode = Member<LoggerConOutSetMode>::Call,
    .SetAttribute = Member<LoggerConOutSetAttribute>::Call,
    .ClearScreen = Member<LoggerConOutClearScreen>::Call,
    .SetCursorPosition = Member<LoggerConOutSetCursorPosition>::Call,
    .EnableCursor = Member<LoggerConOutEnableCursor>::Call,
};

// The checksum comes last because it covers both fields.
void SetSystemConsole(EFI_HANDLE handle, Console* console) {
  gST->ConsoleOutHandle = handle;
  gST->ConOut = console;
  ShellUpdateSystemTableCrc();
}

}  // namespace

// Every step that can fail comes before SetSystemConsole, and until Release the local owner frees
// the record on an early return. From then on ConsoleInfo owns it.
Result<void> LoggerConOutInstall(UINTN screen_count) {
  Owned<Logger> logger = TRY(Make<Logger>(kLoggerMembers));
  logger->ScreenCount = screen_count;
  TRY(LoggerResetHistory(*logger));
  logger->Installed = TRY(InstallProtocol<Console>(gImageHandle, *logger));
  SetSystemConsole(gImageHandle, logger.Get());
  gShellInfoObject.ConsoleInfo = logger.Release();
  return {};
}

void LoggerConOutRemove() {
  // Takes ownership back, so the record lives until the end of this function, when the system
  // table no longer points to it. A second call finds null and does nothing.
  const Owned<Logger> logger(std::exchange(gShellInfoObject.ConsoleInfo, nullptr));
  if (logger) SetSystemConsole(logger->OldConOutHandle, logger->OldConOut);
}

void LoggerStartPage() {
  gShellInfoObject.ConsoleInfo->LoggingEnabled = true;
  gShellInfoObject.ConsoleInfo->RowsSincePause = 0;
}

void LoggerScrollHistory(ScrollDirection direction) {
  Logger& logger = *gShellInfoObject.ConsoleInfo;
  const size_t offset = logger.History.Offset();
  const size_t room = direction == ScrollDirection::kForward ? offset : logger.History.Depth() - offset;
  // Half a screen or what is left, whichever is less: with 25 rows, a depth of 30 and an offset of
  // 24, going back moves 6 rows instead of 12. Show asserts that the offset stays within the
  // depth.
  const size_t step = logger.History.Rows() / 2 < room ? logger.History.Rows() / 2 : room;
  Ignore(
      logger.History.Show(*logger.OldConOut, direction == ScrollDirection::kForward ? offset - step : offset + step));
}

void LoggerEndScrolling() {
  Logger& logger = *gShellInfoObject.ConsoleInfo;
  // Cheap enough for every key, as Show returns at once when the offset is already 0.
  Ignore(logger.History.Show(*logger.OldConOut, 0));
}

}  // namespace shell
