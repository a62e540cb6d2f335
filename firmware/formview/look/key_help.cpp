// The key help has three columns. Its main row tells how to move, choose and leave; above it are the keys of one kind
// of statement or editor, and the hot keys, which fill their rows from the right.

#include "formview/look/frame.h"
#include "formview/look/messages.h"
#include "formview/look/records.h"
#include "formview/look/texts.h"

namespace formview {
namespace {

enum Column : INTN { kLeft, kMiddle, kRight };

constexpr CHAR16 kArrows[] = {ARROW_UP, ARROW_DOWN, ARROW_RIGHT, ARROW_LEFT};
constexpr TextView kUpAndDown(kArrows, 2);
constexpr TextView kFourWays(kArrows, 4);

INTN Third() { return gDisplayScreen.Width() / 3; }
INTN MainRow() { return gDisplayScreen.bottom - 3; }
INTN UpperRow() { return gDisplayScreen.bottom - gFooterRows; }
INTN StartOf(INTN column) { return gDisplayScreen.left + (column == kLeft ? 2 : column * Third()); }
INTN EndOf(INTN column) { return column == kRight ? gDisplayScreen.right - 1 : StartOf(column + 1); }

void Show(INTN row, Column column, EFI_STRING_ID id) {
  const TextView text = CutToColumns(gLookTexts[id], EndOf(kRight) - StartOf(column));
  PrintAtWithWidth(StartOf(column), row, text, EndOf(column) - StartOf(column));
}

void ShowMoveKeys(TextView arrows) {
  const INTN text_start = StartOf(kLeft) + ColumnsOf(arrows);
  PrintAt(StartOf(kLeft), MainRow(), arrows);
  PrintAtWithWidth(text_start, MainRow(), gLookTexts[msg::kMoveHighlight], EndOf(kLeft) - text_start);
}

void ShowHotKey(INTN number, TextView text) {
  const INTN column = kRight - number % kHotKeysPerRow;
  const INTN width = (column == kRight ? StartOf(kRight) + Third() - 1 : EndOf(column)) - StartOf(column);
  PrintAtWithWidth(StartOf(column), MainRow() - 1 - number / kHotKeysPerRow, CutToColumns(text, width),
                   EndOf(column) - StartOf(column));
}

void ShowHotKeys(const DisplayFormData& form, bool are_on) {
  INTN number = 0;
  for (const auto& key : RecordsOf<DisplayHotKey>(form.HotKeys)) {
    ShowHotKey(number++, are_on ? ViewOf(key.HelpText) : u"");
  }
  while (number % kHotKeysPerRow != kHotKeysPerRow - 1) ShowHotKey(number++, u"");
}

// What Enter or the space bar does; 0 for a kind of statement that has no key help.
EFI_STRING_ID ChoosingKey(UINT8 kind) {
  switch (kind) {
    case EFI_IFR_SUBTITLE_OP:
    case EFI_IFR_TEXT_OP: return msg::kNothing;
    case EFI_IFR_CHECKBOX_OP: return msg::kToggleCheckBox;
    case EFI_IFR_ACTION_OP:
    case EFI_IFR_RESET_BUTTON_OP:
    case EFI_IFR_REF_OP:
    case EFI_IFR_PASSWORD_OP:
    case EFI_IFR_STRING_OP:
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_ORDERED_LIST_OP:
    case EFI_IFR_NUMERIC_OP:
    case EFI_IFR_DATE_OP:
    case EFI_IFR_TIME_OP: return msg::kSelectEntry;
    default: return 0;
  }
}

void ShowFormKeys(const DisplayFormData& form, const DisplayStatement* statement) {
  ShowHotKeys(form, true);
  Show(UpperRow(), kLeft, statement != nullptr && IsAdjustable(*statement) ? msg::kAdjustValue : msg::kNothing);
  if (statement != nullptr) {
    ShowMoveKeys(IsDateOrTime(*statement) ? kFourWays : kUpAndDown);
  } else {
    Show(MainRow(), kLeft, msg::kNothing);
  }
  Show(MainRow(), kMiddle, statement != nullptr ? ChoosingKey(KindOf(*statement)) : msg::kNothing);
  Show(MainRow(), kRight, AllowFormExit() ? msg::kExitForm : msg::kNothing);
}

EFI_STRING_ID DigitsHint(const DisplayStatement& statement) {
  if (IsDateOrTime(statement)) return msg::kDecimalDigits;
  if (KindOf(statement) != EFI_IFR_NUMERIC_OP) return msg::kNothing;
  return RangeOf(statement).display == EFI_IFR_DISPLAY_UINT_HEX ? msg::kHexDigits : msg::kDecimalDigits;
}

void ShowEditorKeys(const DisplayFormData& form, const DisplayStatement& statement) {
  const bool is_ordered = KindOf(statement) == EFI_IFR_ORDERED_LIST_OP;
  ShowHotKeys(form, false);
  Show(UpperRow(), kLeft, is_ordered ? msg::kMoveSelectionUp : msg::kNothing);
  Show(UpperRow(), kRight, is_ordered ? msg::kMoveSelectionDown : msg::kNothing);
  // Last, because it may run on into the right column.
  Show(UpperRow(), kMiddle, DigitsHint(statement));
  if (is_ordered || KindOf(statement) == EFI_IFR_ONE_OF_OP) {
    ShowMoveKeys(kUpAndDown);
  } else {
    Show(MainRow(), kLeft, msg::kNothing);
  }
  Show(MainRow(), kMiddle, msg::kCompleteEntry);
  Show(MainRow(), kRight, msg::kExitEntry);
}

}  // namespace

void UpdateKeyHelp(const DisplayFormData& form, const DisplayStatement* statement, bool is_editing) {
  SetColour(kColourOfConsole);
  if (IsModal(form)) return;
  for (const INTN row : {MainRow(), UpperRow()}) BlankAt(gDisplayScreen.left + 1, row, 1);
  if (statement != nullptr && ChoosingKey(KindOf(*statement)) == 0) return;
  if (statement != nullptr && is_editing && KindOf(*statement) != EFI_IFR_CHECKBOX_OP) {
    ShowEditorKeys(form, *statement);
  } else {
    ShowFormKeys(form, statement);
  }
}

}  // namespace formview
