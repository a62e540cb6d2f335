#include "shell/commands/debug/editors/hex_editor.h"

#include "lib/base/text.h"

namespace shell::debug1::editors {

void HexEditor::Paint() {
  const ShortText details =
      source_.kind == HexFileBuffer ? ShortText() : ShortText(u"Offset %lX | Size %lX", source_.start, source_.count);
  TitleBarDraw(screen_, u"UEFI HEXEDIT", source_.name, details, is_modified_);
  status_.Draw(screen_, std::nullopt, false);
  const size_t top = view_.TopLeft().row;
  for (size_t row = top; row < std::min(top + view_.Rows(), RowCount()); ++row) {
    BufferImagePrintLine(row, kFirstBodyRow + row - top);
  }
}

void HexEditor::BufferImagePrintLine(size_t row, size_t screen_row) {
  constexpr TextView kDigits = u"0123456789ABCDEF";
  const size_t first = row * kBytesPerRow;
  const size_t count = std::min(kBytesPerRow, bytes_.size() - first);
  screen_.Put({screen_row, 0}, ShortText(u"%8X", first));
  for (size_t column = 0; column < count; ++column) {
    const UINT8 byte = bytes_[first + column];
    const CHAR16 digits[] = {kDigits[byte / kDigits.size()], kDigits[byte % kDigits.size()]};
    const CHAR16 character = byte < u' ' ? u'.' : byte;
    screen_.Put({screen_row, ScreenColumnOf(column, Digit::kHigh)}, {digits, std::size(digits)});
    screen_.Put({screen_row, kFirstCharacterColumn + column}, {&character, 1});
  }

  const std::optional<Place> start = selection_.Start();
  const std::optional<Place> end = selection_.End();
  if (!start || !end || count == 0) return;
  const Place from = std::max(*start, {row, 0});
  const Place to = std::min(*end, {row, count - 1});
  if (to < from) return;
  const size_t left = ScreenColumnOf(from.column, Digit::kHigh);
  screen_.Invert({screen_row, left}, ScreenColumnOf(to.column, Digit::kLow) + 1 - left);
}

// A gap stands for the byte behind it. Beyond the last byte, a press goes behind it and a drag stays on it.
void HexEditor::Click(size_t row, size_t screen_column, bool is_dragging) {
  size_t column = 0;
  while (column + 1 < kBytesPerRow && ScreenColumnOf(column, Digit::kLow) < screen_column) ++column;
  const size_t offset = OffsetOf({std::min(row, RowCount() - 1), column});
  const bool is_low = row < RowCount() && screen_column == ScreenColumnOf(column, Digit::kLow);
  if (is_dragging && offset >= bytes_.size() && bytes_.size() > 0) {
    BufferImageMoveCursor(bytes_.size() - 1, Digit::kLow);
  } else {
    BufferImageMoveCursor(offset, is_low ? Digit::kLow : Digit::kHigh);
  }
}

void HexEditor::BufferImageMoveCursor(size_t offset, Digit digit) {
  digit_ = offset < bytes_.size() ? digit : Digit::kHigh;
  offset = std::min(offset, bytes_.size());
  view_.MoveTo({offset / kBytesPerRow, offset % kBytesPerRow});
}

Result<Outcome> HexEditor::HandleKey(EFI_INPUT_KEY key) {
  const auto [row, column] = view_.Cursor();
  const size_t offset = CursorOffset();
  switch (key.ScanCode) {
    case SCAN_NULL: return BufferImageCharInput(key.UnicodeChar);
    case SCAN_INSERT: return UnknownCommand();
    case SCAN_DELETE:
      if (offset < bytes_.size()) BufferImageDeleteBytes(offset, 1);
      break;
    case SCAN_LEFT: BufferImageMoveCursor(offset > 0 ? offset - 1 : 0); break;
    case SCAN_RIGHT: BufferImageMoveCursor(offset + 1); break;
    case SCAN_HOME: BufferImageMoveCursor(OffsetOf({row, 0})); break;
    case SCAN_END: BufferImageMoveCursor(OffsetOf({row, kBytesPerRow - 1}), Digit::kLow); break;
    default: BufferImageMoveCursor(OffsetOf({RowAfter(key.ScanCode, RowCount()), column}), digit_);
  }
  return Outcome::kDone;
}

Result<Outcome> HexEditor::BufferImageCharInput(CHAR16 character) {
  if (CharIsHexDigit(character))
    return Done(BufferImageTypeHexDigit(static_cast<UINT8>(InternalHexCharToUintn(character))));
  if (character == CHAR_BACKSPACE) {
    if (CursorOffset() > 0) BufferImageDeleteBytes(CursorOffset() - 1, 1);
    return Outcome::kDone;
  }
  if (IsTypable(character) || IsEnter(character) || character == CHAR_NULL) return Outcome::kDone;
  return UnknownCommand();
}

// The digit is shifted in from the right, whichever of the two the cursor is on.
Result<void> HexEditor::BufferImageTypeHexDigit(UINT8 value) {
  constexpr UINT8 kBlankByte = 0;
  const size_t offset = CursorOffset();
  const bool completes_byte = digit_ == Digit::kLow;
  if (offset == bytes_.size()) TRY(BufferImageInsertBytes({&kBlankByte, 1}));
  bytes_[offset] = static_cast<UINT8>(bytes_[offset] << 4 | value);
  is_modified_ = true;
  BufferImageMoveCursor(completes_byte ? offset + 1 : offset, completes_byte ? Digit::kHigh : Digit::kLow);
  return {};
}

Result<void> HexEditor::BufferImageInsertBytes(ByteSpan bytes) {
  TRY(bytes_.Insert(CursorOffset(), bytes));
  BufferImageMoveCursor(CursorOffset() + bytes.size());
  NoteNewLength();
  return {};
}

void HexEditor::BufferImageDeleteBytes(size_t offset, size_t count) {
  const size_t cursor = CursorOffset();
  bytes_.Erase(offset, count);
  BufferImageMoveCursor(cursor < offset ? cursor : cursor - std::min(count, cursor - offset));
  NoteNewLength();
}

// Warns once, until the length has been right again.
void HexEditor::NoteNewLength() {
  is_modified_ = true;
  if (HasWrongLength() && !has_warned_of_length_) status_.SetMessage(kLengthWarning);
  has_warned_of_length_ = HasWrongLength();
}

}  // namespace shell::debug1::editors
