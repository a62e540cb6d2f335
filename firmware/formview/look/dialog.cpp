#include "formview/look/dialog.h"

#include <algorithm>

#include "formview/look/frame.h"
#include "formview/look/messages.h"
#include "formview/look/texts.h"
#include "lib/base/text.h"
#include "lib/services/event.h"

namespace formview {
namespace {

bool IsKeyNamed(const EFI_INPUT_KEY& key, TextView name) {
  return !name.empty() && CharUpcase(key.UnicodeChar) == CharUpcase(name.front());
}

}  // namespace

EFI_INPUT_KEY ReadKeyBlocking() {
  for (;;) {
    EFI_INPUT_KEY key = {};
    const EFI_STATUS status = gST->ConIn->ReadKeyStroke(gST->ConIn, &key);
    if (!EFI_ERROR(status)) return key;
    if (status == EFI_NOT_READY) Ignore(WaitForAny({gST->ConIn->WaitForKey}));
  }
}

Area ShowPopUpBox(const Area& within, INTN columns, Lines lines) {
  const auto centred = [&](INTN width) { return within.left + (within.Width() - width - 1) / 2 + 1; };
  columns = std::max<INTN>(std::min(columns, within.Width() - 3), 0);
  const INTN rows = std::ssize(lines);
  const INTN top = std::max<INTN>(within.top + (within.Height() - rows - 2) / 2, 1);
  const Area inside = {centred(columns), centred(columns) + columns, top, top + rows};

  ClearScreenLines(inside, kColourOfPopup);
  DrawBox({inside.left - 1, inside.right + 1, inside.top - 1, inside.bottom + 1});
  INTN row = inside.top;
  for (const TextView whole_line : lines) {
    const bool is_field = whole_line.starts_with(u' ');
    const TextView line = CutToColumns(Mid(whole_line, is_field ? 1 : 0), columns);
    SetColour(is_field ? kColourOfPopupInverse : kColourOfPopup);
    if (is_field) BlankAt(inside.left, row, columns);
    PrintAt(centred(ColumnsOf(line)), row++, line);
  }
  return inside;
}

void ShowDialog(Lines lines) {
  INTN columns = 0;
  for (const TextView line : lines) columns = std::max(columns, ColumnsOf(line));
  const ScopedConsole console(false);
  ShowPopUpBox(gDisplayScreen.Width() > 0 ? gDisplayScreen : WholeScreen(), columns, lines);
}

Choice AskForChoice(TextView question, TextView choices, TextView first_key, TextView second_key, bool may_cancel) {
  const ScopedConsole console(false);
  ShowDialog({u"", question, choices, u""});
  for (;;) {
    const EFI_INPUT_KEY key = ReadKeyBlocking();
    if (may_cancel && key.ScanCode == SCAN_ESC) return Choice::kCancelled;
    if (IsKeyNamed(key, first_key)) return Choice::kFirst;
    if (IsKeyNamed(key, second_key)) return Choice::kSecond;
  }
}

UINT32 EFIAPI FormDisplayConfirmChanges() {
  // A key that was typed ahead is no answer to this question.
  EFI_INPUT_KEY pending;
  gST->ConIn->ReadKeyStroke(gST->ConIn, &pending);

  const Choice choice = AskForChoice(gLookTexts[msg::kSaveQuestion], gLookTexts[msg::kSaveChoices],
                                     gLookTexts[msg::kSaveKey], gLookTexts[msg::kDontSaveKey], true);
  if (choice == Choice::kCancelled) return DISPLAY_ACTION_NONE;
  return choice == Choice::kFirst ? DISPLAY_ACTION_SUBMIT : DISPLAY_ACTION_DISCARD;
}

}  // namespace formview
