#include "shell/commands/debug/editors/text_editor.h"

#include "lib/base/text.h"

namespace shell::debug1::editors {

void TextEditor::Paint() {
  const ShortText details(u"     %-10s%-11s", type_ == TextFileType::kAscii ? u"ASCII" : u"UNICODE",
                          is_read_only_ ? u"ReadOnly" : u"");
  TitleBarDraw(screen_, u"UEFI EDIT", name_, details, is_modified_);
  status_.Draw(screen_, view_.Cursor(), is_inserting_);
  const size_t top = view_.TopLeft().row;
  for (size_t row = top; row < std::min(top + view_.Rows(), lines_.size()); ++row) {
    FileBufferDrawLine(row, kFirstBodyRow + row - top);
  }
}

// The character at the selection's end is no part of it.
void TextEditor::FileBufferDrawLine(size_t row, size_t screen_row) {
  const size_t left = view_.TopLeft().column;
  screen_.Put({screen_row, 0}, Mid(lines_[row], left));

  const std::optional<Place> start = selection_.Start();
  const std::optional<Place> end = selection_.End();
  if (!start || !end || row < start->row || row > end->row) return;
  const size_t from = std::max(row == start->row ? start->column : 0, left);
  const size_t to = row == end->row ? end->column : lines_[row].size();
  if (from < to) screen_.Invert({screen_row, from - left}, to - from);
}

// Beyond the end of a line, a press goes behind its last character and a drag stays on it.
void TextEditor::Click(size_t row, size_t screen_column, bool is_dragging) {
  const Place end = EndOfLine(std::min(row, lines_.size() - 1));
  const Place target = {end.row, view_.TopLeft().column + screen_column};
  view_.MoveTo(target < end ? target : is_dragging ? Before(end) : end);
}

Place TextEditor::Before(Place place) const {
  if (place.column > 0) return {place.row, place.column - 1};
  return place.row > 0 ? EndOfLine(place.row - 1) : place;
}

Place TextEditor::After(Place place) const {
  if (place < EndOfLine(place.row)) return {place.row, place.column + 1};
  return place.row + 1 < lines_.size() ? Place{place.row + 1, 0} : place;
}

Result<Outcome> TextEditor::HandleKey(EFI_INPUT_KEY key) {
  const Place cursor = view_.Cursor();
  switch (key.ScanCode) {
    case SCAN_NULL: return RefusesChange() ? Outcome::kCalledOff : FileBufferCharKey(key.UnicodeChar);
    case SCAN_DELETE: return RefusesChange() ? Outcome::kCalledOff : Done(FileBufferDelete(cursor));
    case SCAN_INSERT: is_inserting_ = !is_inserting_; break;
    case SCAN_LEFT: view_.MoveTo(Before(cursor)); break;
    case SCAN_RIGHT: view_.MoveTo(After(cursor)); break;
    case SCAN_HOME: view_.MoveTo({cursor.row, 0}); break;
    case SCAN_END: view_.MoveTo(EndOfLine(cursor.row)); break;
    default: {
      const size_t row = RowAfter(key.ScanCode, lines_.size());
      view_.MoveTo({row, std::min(cursor.column, lines_[row].size())});
    }
  }
  return Outcome::kDone;
}

bool TextEditor::RefusesChange() {
  if (is_read_only_) CallOff(u"Read Only File Can Not Be Modified");
  return is_read_only_;
}

Result<Outcome> TextEditor::FileBufferCharKey(CHAR16 character) {
  if (character == CHAR_NULL || character == CHAR_TAB) return Outcome::kDone;
  if (character == CHAR_BACKSPACE) return Done(FileBufferBackspace());
  if (IsEnter(character)) return Done(FileBufferSplitLine());
  if (!IsTypable(character)) return UnknownCommand();
  FileBufferTypeChar(character);
  return Outcome::kDone;
}

// Without memory the character is dropped, and the user may still save.
void TextEditor::FileBufferTypeChar(CHAR16 character) {
  const Place cursor = view_.Cursor();
  const size_t overwritten = is_inserting_ || cursor == EndOfLine(cursor.row) ? 0 : 1;
  if (!lines_.Replace(cursor, overwritten, {&character, 1})) return;
  view_.MoveTo(After(cursor));
  is_modified_ = true;
}

Result<void> TextEditor::FileBufferBackspace() {
  if (view_.Cursor() == Place()) return {};
  view_.MoveTo(Before(view_.Cursor()));
  return FileBufferDelete(view_.Cursor());
}

Result<void> TextEditor::FileBufferDelete(Place place) {
  const Place next = After(place);
  if (next == place) return {};
  TRY(next.row == place.row ? lines_.Replace(place, 1, {}) : lines_.JoinWithNext(place.row));
  is_modified_ = true;
  return {};
}

Result<void> TextEditor::FileBufferSplitLine() {
  TRY(lines_.Split(view_.Cursor()));
  view_.MoveTo(After(view_.Cursor()));
  is_modified_ = true;
  return {};
}

}  // namespace shell::debug1::editors
