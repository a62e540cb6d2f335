/*
 * Keeps three things in step: the first line in view, the highlighted option and the field within
 * it. The key methods find their target with MoveToNextSelectable, which walks over text within a
 * budget of rows, and then adjust scroll and highlight. Up, Down and the page moves index the menu
 * unchecked, so they need at least one option.
 */
#include "formview/menu/viewport.h"

#include <algorithm>

#include "formview/questions/clock.h"

namespace formview {

Viewport::Viewport(const Menu& menu, INTN rows) : menu_(menu), rows_(rows) {
  // The budget is a whole page, so the option found may lie just below it; Restore then keeps the
  // scroll that reveals it. With three lines of text above the first option and 3 rows, the view
  // starts at scroll 1.
  if (!menu.empty()) Restore(MoveToNextSelectable(Way::kDown, 0, rows, AtEdge::kStayInView).index, 0, 0);
}

size_t Viewport::Top() const {
  return menu_.IndexOf(std::ranges::upper_bound(menu_, scroll_, {}, &DisplayMenuOption::EndLine));
}

bool Viewport::IsInView(size_t index) const {
  // One visible line is enough.
  return menu_[index].EndLine() > scroll_ && menu_[index].first_line < scroll_ + rows_;
}

void Viewport::Reveal(size_t index, size_t field) {
  highlight_ = index;
  field_ = IsDateOrTime(*menu_[index].statement) ? field : 0;
  // Puts the option's end on the bottom row, but never scrolls past its first line, so an option
  // taller than the view shows its beginning.
  scroll_ = std::clamp<INTN>(menu_[index].EndLine() - rows_, 0, menu_[index].first_line);
}

void Viewport::Restore(size_t index, size_t field, INTN scroll) {
  Reveal(index, field);
  // IsInView reads scroll_, so the wanted scroll is put in place before the test.
  const INTN revealing = std::exchange(scroll_, scroll);
  if (!IsInView(index)) scroll_ = revealing;
}

// Walks to the first selectable option, but over no more rows than the budget.
Viewport::Stop Viewport::MoveToNextSelectable(Way way, size_t from, INTN row_budget, AtEdge at_edge) const {
  Stop stop = {from};
  for (size_t previous = from; !menu_[stop.index].is_selectable;) {
    // Text beyond the budget ends the walk: kStepOver returns that text, kStayInView the option
    // before it.
    if (stop.distance + menu_[stop.index].row_span > row_budget) {
      if (at_edge == AtEdge::kStayInView) stop.index = previous;
      break;
    }
    // Tested before the step, as an index of 0 can't go down.
    stop.is_end_of_menu = stop.index == (way == Way::kUp ? 0 : Last());
    if (stop.is_end_of_menu) break;
    stop.distance += menu_[stop.index].row_span;
    previous = std::exchange(stop.index, way == Way::kUp ? stop.index - 1 : stop.index + 1);
  }
  return stop;
}

void Viewport::SetHighlight(size_t index) {
  highlight_ = index;
  field_ = 0;
}

void Viewport::HighlightFirstInView() {
  SetHighlight(MoveToNextSelectable(Way::kDown, Top(), rows_ - 1, AtEdge::kStayInView).index);
}

// Text that can't be selected scrolls by under a highlight that stays, for as long as both fit on the screen.
void Viewport::AdvanceTo(const Stop& stop) {
  const DisplayMenuOption& next = menu_[stop.index];
  // With 3 rows, one line of text right after the highlight gives 0 + 1 < 3, so the highlight
  // stays.
  const bool stays = !next.is_selectable && menu_[highlight_].is_selectable && stop.distance + next.row_span < rows_;
  SetHighlight(stays ? highlight_ : stop.index);
}

void Viewport::Up() {
  // The highlighted option may begin above the view, hence the floor of 0.
  const INTN rows_above = std::max<INTN>(menu_[highlight_].first_line - scroll_, 0);
  const Stop stop = highlight_ == 0 ? Stop{.index = 0, .is_end_of_menu = true}
                                    : MoveToNextSelectable(Way::kUp, highlight_ - 1, rows_above, AtEdge::kStepOver);
  if (!stop.is_end_of_menu) {
    scroll_ = std::min(scroll_, menu_[stop.index].first_line);
    AdvanceTo(stop);
  } else if (scroll_ != 0) {
    // Text above the first selectable option is brought into view first; only the next Up wraps.
    scroll_ = 0;
  } else {
    scroll_ = std::max<INTN>(menu_.back().first_line - (rows_ - 1), 0);
    SetHighlight(MoveToNextSelectable(Way::kUp, Last(), rows_ - 1, AtEdge::kStayInView).index);
    if (!IsInView(highlight_)) Reveal(highlight_);
  }
}

void Viewport::Down() {
  const INTN rows_below = scroll_ + rows_ - menu_[highlight_].EndLine();
  const Stop stop = highlight_ == Last()
                        ? Stop{.index = 0, .is_end_of_menu = true}
                        : MoveToNextSelectable(Way::kDown, highlight_ + 1, rows_below, AtEdge::kStepOver);
  if (stop.is_end_of_menu) {
    scroll_ = 0;
    HighlightFirstInView();
  } else {
    const DisplayMenuOption& next = menu_[stop.index];
    // Scrolls down only as far as the next option's end needs, and not beyond its first line.
    scroll_ = std::max(scroll_, std::min(next.EndLine() - rows_, next.first_line));
    AdvanceTo(stop);
  }
}

void Viewport::PageUp() {
  scroll_ = std::max<INTN>(scroll_ - rows_, 0);
  SetHighlight(MoveToNextSelectable(Way::kDown, Top(), rows_ - 1, AtEdge::kStepOver).index);
}

void Viewport::PageDown() {
  const INTN lines_left = menu_.back().EndLine() - scroll_;
  if (lines_left > rows_) {
    scroll_ += rows_;
    HighlightFirstInView();
  } else {
    // On the last page the view stays put and the highlight goes to the last selectable option,
    // but not above the top.
    SetHighlight(std::max(MoveToNextSelectable(Way::kUp, Last(), lines_left, AtEdge::kStayInView).index, Top()));
  }
}

void Viewport::Left() {
  if (field_ > 0) --field_;
}

void Viewport::Right() {
  if (IsDateOrTime(*menu_[highlight_].statement) && field_ + 1 < kClockFields) ++field_;
}

}  // namespace formview
