/*
 * Keeps a copy of the screen and the rows that scrolled off it in a ring of rows, and repaints any
 * stretch of it. Rows are numbered from the oldest kept, and the live screen starts at row depth_.
 * Reset must succeed before anything is recorded; Record and LineFeed then follow the console's
 * cursor, and Show paints the view without changing the cells.
 */
#include "shell/core/console/scrollback.h"

#include "shell/core/console/output.h"

namespace shell {

Result<void> Scrollback::Reset(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& console, size_t screen_count) {
  *this = {};
  const ScreenSize size = TRY(ScreenSizeOf(console));
  cells_ = TRY(Vector<Cell>::WithSize(size.columns * size.rows * screen_count));
  columns_ = size.columns;
  rows_ = size.rows;
  capacity_ = rows_ * screen_count;
  // Needs columns_ and rows_ set, as SetCursor ignores a position outside them.
  SetCursor(console.Mode->CursorColumn, console.Mode->CursorRow);
  SetAttribute(console.Mode->Attribute);
  SetCursorVisible(console.Mode->CursorVisible != 0);
  return {};
}

std::span<Scrollback::Cell> Scrollback::Row(size_t row) {
  // With 75 rows of 80 cells and the oldest at 70, row 10 is (70 + 10) % 75 = 5, which starts at
  // cell 400.
  return cells_.Span().subspan((oldest_ + row) % capacity_ * columns_, columns_);
}

void Scrollback::Blank(size_t row) {
  for (Cell& cell : Row(row)) cell = {u' ', attribute_};
}

void Scrollback::LineFeed() {
  // With 25 rows and room for 75, the cursor first moves down to the last row, then the depth
  // grows to 50. After that the oldest row is given up and, blanked, becomes the newest.
  if (cursor_row_ + 1 < rows_) {
    ++cursor_row_;
  } else if (depth_ + rows_ < capacity_) {
    ++depth_;
  } else {
    oldest_ = (oldest_ + 1) % capacity_;
    Blank(capacity_ - 1);
  }
}

void Scrollback::Record(TextView text) {
  if (cells_.empty()) return;
  std::span<Cell> row = Row(depth_ + cursor_row_);
  for (const CHAR16 character : text) {
    if (character == CHAR_CARRIAGE_RETURN) {
      cursor_column_ = 0;
      continue;
    }
    if (character == CHAR_BACKSPACE) {
      if (cursor_column_ > 0) --cursor_column_;
      continue;
    }
    if (character != CHAR_LINEFEED) {
      row[cursor_column_] = {character, attribute_};
      if (++cursor_column_ < columns_) continue;
      cursor_column_ = 0;
    }
    LineFeed();
    // The feed may have moved the cursor or the ring, so the old span no longer fits.
    row = Row(depth_ + cursor_row_);
  }
}

void Scrollback::Clear() {
  // Starts at the live screen, so the rows that scrolled off stay.
  for (size_t row = depth_; row < capacity_; ++row) Blank(row);
  SetCursor(0, 0);
}

void Scrollback::SetCursor(size_t column, size_t row) {
  if (column >= columns_ || row >= rows_) return;
  cursor_column_ = column;
  cursor_row_ = row;
}

Result<void> Scrollback::PaintRow(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& console, size_t screen_row,
                                  std::span<const Cell> cells) {
  String run;
  // The step uses the run just written, which is why it is declared outside the loop. A run is
  // empty only at a cell never written, and that is skipped by one.
  for (size_t column = 0; column < cells.size(); column += run.empty() ? 1 : run.size()) {
    const UINT8 attribute = cells[column].attribute;
    run.Clear();
    for (const Cell& cell : cells.subspan(column)) {
      if (cell.character == 0 || cell.attribute != attribute) break;
      TRY(run.Append(cell.character));
    }
    if (run.empty()) continue;
    console.SetAttribute(&console, attribute);
    console.SetCursorPosition(&console, column, screen_row);
    TRY(console.OutputString(&console, run.CStr()));
  }
  return {};
}

Result<void> Scrollback::Show(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& console, size_t offset) {
  ASSERT(offset <= depth_);
  if (offset == offset_) return {};
  offset_ = offset;
  console.ClearScreen(&console);
  console.EnableCursor(&console, false);

  Result<void> painted;
  for (size_t row = 0; row < rows_ && painted; ++row) {
    // Writing the very last cell would scroll the screen.
    const size_t width = row + 1 < rows_ ? columns_ : columns_ - 1;
    // A depth of 50 and an offset of 12 put row 38 at the top.
    painted = PaintRow(console, row, Row(depth_ - offset_ + row).first(width));
  }

  // Painting has changed the console's colour; later output needs the live one.
  console.SetAttribute(&console, attribute_);
  if (offset_ == 0) {
    console.SetCursorPosition(&console, cursor_column_, cursor_row_);
    TRY(console.EnableCursor(&console, is_cursor_visible_));
  }
  return painted;
}

}  // namespace shell
