// Draws the part of a menu that is in view.
#pragma once

#include <algorithm>

#include "formview/menu/viewport.h"

namespace formview {

class Painter {
 public:
  Painter(const Menu& menu, const Layout& layout, const Viewport& view) : menu_(menu), layout_(layout), view_(view) {}

  // Something else has drawn over the menu.
  void Invalidate() { painted_scroll_ = kNotPainted; }
  // Brings the screen up to date. As long as the menu hasn't scrolled, only the highlight is drawn again.
  void Paint();

  // The screen row of an option's first line; above the view, if that line has scrolled off.
  INTN RowOf(size_t index) const { return layout_.FirstRow() + menu_[index].first_line - view_.Scroll(); }

 private:
  static constexpr INTN kNotPainted = -1;

  void PaintAll() const;
  void DrawArrowRow(INTN row, CHAR16 arrow, bool is_needed) const;
  void DrawMenuOption(size_t index) const;
  void DrawLine(const DisplayMenuOption& option, size_t line, INTN row, bool is_highlighted) const;
  void DrawClock(const DisplayMenuOption& option, INTN row, bool is_highlighted) const;
  INTN LeftEdge() const { return layout_.area.left + layout_.margin; }
  INTN RightEdge() const { return layout_.area.right - layout_.margin; }
  INTN OptionSpan() const { return std::min(layout_.option_width, RightEdge() - layout_.OptionColumn()); }
  INTN EndRow() const { return layout_.FirstRow() + layout_.rows; }

  const Menu& menu_;
  const Layout& layout_;
  const Viewport& view_;
  INTN painted_scroll_ = kNotPainted;
  size_t painted_highlight_ = 0;
};

}  // namespace formview
