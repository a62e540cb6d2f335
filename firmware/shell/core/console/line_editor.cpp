#include "shell/core/console/line_editor.h"

#include "lib/base/format.h"
#include "lib/base/tables.h"
#include "lib/base/text.h"
#include "lib/services/event.h"
#include "lib/shell/prompt.h"
#include "shell/core/console/completion.h"
#include "shell/core/console/logger.h"
#include "shell/core/console/output.h"
#include "shell/core/messages.h"
#include "shell/core/state/core_state.h"

namespace shell {
namespace {

// The editor writes to the console itself: what was typed must show as typed, whatever escapes it spells.
void Show(TextView text) { Ignore(WriteToConsole(*gST->ConOut, BytesOf(text))); }

// A console over a file, perhaps a parent shell's, never stops claiming to have a key. A keyboard may be wrong too, as
// when a shift key is held, but it falls quiet in between.
Result<EFI_INPUT_KEY> ReadKey() {
  constexpr int kMostFalseAlarms = 256;
  for (int false_alarms = 0; false_alarms < kMostFalseAlarms; ++false_alarms) {
    if (false_alarms == 0 || gBS->CheckEvent(gST->ConIn->WaitForKey) != EFI_SUCCESS) {
      false_alarms = 0;
      TRY(WaitForAny({gST->ConIn->WaitForKey}));
    }
    EFI_INPUT_KEY key = {};
    const EFI_STATUS status = gST->ConIn->ReadKeyStroke(gST->ConIn, &key);
    if (status == EFI_NOT_READY) continue;
    TRY(status);
    return key;
  }
  return Error(EFI_END_OF_FILE);
}

Result<void> ShowCommandHistory(ScreenSize screen) {
  constexpr size_t kNumberWidth = 4;
  Show(u"\r\n");
  size_t rows_shown = 0;
  size_t number = 0;
  for (const String& line : gShellInfoObject.HistoryList) {
    const size_t rows = (line.size() + kNumberWidth + 1) / screen.columns + 1;
    if (rows_shown + rows >= screen.rows) {
      Ignore(ShellLibPromptUserHii(PromptEnterToContinue, {gShellInfoObject.HiiHandle, msg::kEnterToContinue}));
      rows_shown = 0;
    }
    Show(TRY(Format(u"%2d. %s\n", ++number, line)));
    rows_shown += rows;
  }
  return {};
}

class LineEditor {
 public:
  LineEditor(ScreenSize screen, size_t longest);

  Result<String> Read();

 private:
  enum class Outcome { kGoOn, kDone };

  Result<Outcome> OnKey(EFI_INPUT_KEY key);
  Result<void> OnCharacter(CHAR16 character);
  Result<void> OnScanCode(UINT16 scan_code);
  Result<void> Complete();
  Result<void> Recall(size_t index);

  Result<void> Edit(size_t start, size_t count, TextView text);
  void MoveCursorTo(size_t position) const;

  const ScreenSize screen_;
  // The screen cell of the line's first character, counted row by row. It moves up when the line scrolls the screen.
  size_t origin_;
  size_t longest_;

  String line_;
  size_t position_ = 0;
  std::optional<size_t> recalled_;
  std::optional<Completion> completion_;
};

LineEditor::LineEditor(ScreenSize screen, size_t longest) : screen_(screen) {
  const EFI_SIMPLE_TEXT_OUTPUT_MODE& mode = *gST->ConOut->Mode;
  const size_t column = static_cast<size_t>(mode.CursorColumn) % screen.columns;
  origin_ = static_cast<size_t>(mode.CursorRow) * screen.columns + column;
  // With a row to spare, the line's start never scrolls out of sight.
  const size_t room = (screen.rows > 1 ? screen.rows - 1 : 1) * screen.columns - column - 1;
  longest_ = longest < room ? longest : room;
}

void LineEditor::MoveCursorTo(size_t position) const {
  const size_t cell = origin_ + position;
  gST->ConOut->SetCursorPosition(gST->ConOut, cell % screen_.columns, cell / screen_.columns);
}

// Replaces part of the line, as far as the new text fits, shows the change and puts the edit position behind it.
Result<void> LineEditor::Edit(size_t start, size_t count, TextView text) {
  const size_t old_length = line_.size();
  text = Left(text, longest_ - (old_length - Mid(line_, start, count).size()));
  TRY(line_.Replace(start, count, text));
  position_ = start + text.size();

  MoveCursorTo(start);
  Show(Mid(line_, start));
  for (size_t stale = line_.size(); stale < old_length; ++stale) Show(u" ");
  while (origin_ + line_.size() >= screen_.rows * screen_.columns) origin_ -= screen_.columns;
  return {};
}

Result<void> LineEditor::Recall(size_t index) {
  // An index past either end leaves the line as it is.
  if (index >= gShellInfoObject.HistoryList.size()) return {};
  recalled_ = index;
  return Edit(0, line_.size(), gShellInfoObject.HistoryList[index]);
}

Result<void> LineEditor::Complete() {
  if (!completion_) {
    Result<Completion> found = Completion::Find(line_);
    if (!found) return {};
    completion_.emplace(*std::move(found));
  }
  return Edit(completion_->NameStart(), line_.size(), completion_->Next());
}

Result<void> LineEditor::OnCharacter(CHAR16 character) {
  if (character == CHAR_TAB) return Complete();
  if (character == CHAR_BACKSPACE && position_ > 0) return Edit(position_ - 1, 1, {});
  if (character >= u' ') return Edit(position_, gShellInfoObject.InsertMode ? 0 : 1, {&character, 1});
  return {};
}

Result<void> LineEditor::OnScanCode(UINT16 scan_code) {
  switch (scan_code) {
    case SCAN_UP: return Recall(recalled_.value_or(gShellInfoObject.HistoryList.size()) - 1);
    case SCAN_DOWN: return Recall(recalled_ ? *recalled_ + 1 : 0);
    case SCAN_DELETE: return Edit(position_, 1, {});
    case SCAN_ESC: return Edit(0, line_.size(), {});
    case SCAN_RIGHT: position_ += position_ < line_.size() ? 1 : 0; break;
    case SCAN_LEFT: position_ -= position_ > 0 ? 1 : 0; break;
    case SCAN_HOME: position_ = 0; break;
    case SCAN_END: position_ = line_.size(); break;
    case SCAN_INSERT: gShellInfoObject.InsertMode = !gShellInfoObject.InsertMode; break;
  }
  return {};
}

Result<LineEditor::Outcome> LineEditor::OnKey(EFI_INPUT_KEY key) {
  const UINT16 scan_code = key.UnicodeChar == CHAR_NULL ? key.ScanCode : SCAN_NULL;
  if (key.UnicodeChar != CHAR_TAB) completion_.reset();
  if (scan_code == SCAN_PAGE_UP || scan_code == SCAN_PAGE_DOWN) {
    LoggerScrollHistory(scan_code == SCAN_PAGE_DOWN ? ScrollDirection::kForward : ScrollDirection::kBack);
    return Outcome::kGoOn;
  }
  LoggerEndScrolling();

  if (key.UnicodeChar == CHAR_CARRIAGE_RETURN) {
    MoveCursorTo(line_.size());
    Show(u"\r\n");
    return Outcome::kDone;
  }
  if (scan_code == SCAN_F7) {
    MoveCursorTo(line_.size());
    line_.Clear();
    TRY(ShowCommandHistory(screen_));
    return Outcome::kDone;
  }
  TRY(key.UnicodeChar != CHAR_NULL ? OnCharacter(key.UnicodeChar) : OnScanCode(scan_code));
  MoveCursorTo(position_);
  return Outcome::kGoOn;
}

Result<String> LineEditor::Read() {
  while (true) {
    const Result<EFI_INPUT_KEY> key = ReadKey();
    // A file's last line counts even without its line end.
    if (key.Status() == EFI_END_OF_FILE && !line_.empty()) break;
    if (!key) return Error(key.Status());
    if (TRY(OnKey(*key)) == Outcome::kDone) break;
  }
  if (!line_.empty()) Ignore(ShellAddToHistory(line_));
  return std::move(line_);
}

}  // namespace

Result<String> ShellStdInRead(size_t longest) { return LineEditor(TRY(ScreenSizeOf(*gST->ConOut)), longest).Read(); }

}  // namespace shell
