// Places in a document or on the screen, and the part of a document that shows around its cursor.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>

namespace shell::debug1::editors {

// Both count from 0.
struct Place {
  size_t row = 0;
  size_t column = 0;

  friend auto operator<=>(const Place&, const Place&) = default;
};

class Viewport {
 public:
  Viewport() = default;
  Viewport(size_t rows, size_t columns) : rows_(rows), columns_(columns) {}

  size_t Rows() const { return rows_; }
  Place TopLeft() const { return top_left_; }
  Place Cursor() const { return cursor_; }
  Place CursorInView() const { return {cursor_.row - top_left_.row, cursor_.column - top_left_.column}; }

  // When the view must scroll, the cursor keeps its place in it if it can; going right, it ends at the edge.
  void MoveTo(Place target) {
    const Place shown = CursorInView();
    if (target.row < top_left_.row || target.row >= top_left_.row + rows_) {
      top_left_.row = target.row - std::min(shown.row, target.row);
    }
    if (target.column < top_left_.column) top_left_.column = target.column - std::min(shown.column, target.column);
    if (target.column >= top_left_.column + columns_) top_left_.column = target.column - (columns_ - 1);
    cursor_ = target;
  }

 private:
  size_t rows_ = 0;
  size_t columns_ = 0;
  Place top_left_;
  Place cursor_;
};

}  // namespace shell::debug1::editors
