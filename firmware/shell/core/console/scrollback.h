// A copy of the console's screen and of the rows that have left it at the top.
#pragma once

#include "lib/base/string.h"
#include "lib/base/vector.h"
#include "uefi/console.h"

namespace shell {

class Scrollback {
 public:
  // Forgets everything and takes the console's present size and cursor. After a failure nothing is recorded.
  Result<void> Reset(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& console, size_t screen_count);

  size_t Columns() const { return columns_; }
  size_t Rows() const { return rows_; }

  // Each of these follows the same change on the console.
  void Record(TextView text);
  void Clear();
  void SetCursor(size_t column, size_t row);
  void SetAttribute(UINTN attribute) { attribute_ = static_cast<UINT8>(attribute); }
  void SetCursorVisible(bool is_visible) { is_cursor_visible_ = is_visible; }

  // How many rows the view is behind the live screen, and how many it could be.
  size_t Offset() const { return offset_; }
  size_t Depth() const { return depth_; }
  // Paints the view that is `offset` rows behind.
  Result<void> Show(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& console, size_t offset);

 private:
  struct Cell {
    CHAR16 character;  // 0 where nothing was ever written
    UINT8 attribute;
  };

  // Rows count from the oldest one.
  std::span<Cell> Row(size_t row);
  void Blank(size_t row);
  void LineFeed();
  Result<void> PaintRow(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& console, size_t screen_row, std::span<const Cell> cells);

  // A ring of rows, so that dropping the oldest moves nothing.
  Vector<Cell> cells_;
  size_t capacity_ = 0;
  size_t oldest_ = 0;
  size_t depth_ = 0;
  size_t offset_ = 0;

  size_t columns_ = 0;
  size_t rows_ = 0;
  size_t cursor_column_ = 0;
  size_t cursor_row_ = 0;
  UINT8 attribute_ = 0;
  bool is_cursor_visible_ = false;
};

}  // namespace shell
