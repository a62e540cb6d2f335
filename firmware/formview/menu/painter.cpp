/*
 * Draws a menu from the state that Viewport holds, and remembers the scroll and highlight it last
 * drew. Paint compares these with the present ones: a new scroll redraws everything, otherwise
 * just the options that lose and have the highlight. Both ways end in DrawMenuOption, which cuts
 * an option to the rows in view and draws it line by line.
 */
#include "formview/menu/painter.h"

#include <algorithm>

#include "formview/questions/clock.h"

namespace formview {
namespace {

// Grey wins over the subtitle colour.
UINTN ColourOf(const DisplayMenuOption& option) {
  if (option.is_greyed_out) return kColourOfGreyedText;
  return KindOf(*option.statement) == EFI_IFR_SUBTITLE_OP ? kColourOfSubtitle : kColourOfFieldText;
}

// The highlight covers the value where there is one, but a text statement's prompt rather than its second text.
bool HighlightsValue(const DisplayMenuOption& option) {
  return KindOf(*option.statement) == EFI_IFR_TEXT_OP ? option.prompt.empty() : !option.value.empty();
}

// The prompt and the value of an option may differ in height; the shorter one gives empty lines,
// so that its cell is blanked there.
TextView LineOf(const TextLines& lines, size_t line) { return line < lines.size() ? lines[line].View() : TextView(); }

// The padding is never highlighted.
void DrawCell(INTN column, INTN row, TextView text, INTN width, UINTN colour, bool is_highlighted) {
  SetColour(is_highlighted ? kColourOfHighlight : colour);
  PrintAt(column, row, text);
  SetColour(colour);
  BlankAt(column + ColumnsOf(text), row, width - ColumnsOf(text));
}

}  // namespace

void Painter::Paint() {
  if (painted_scroll_ != view_.Scroll()) {
    PaintAll();
  } else if (!menu_.empty()) {
    // The view has already moved on, so the old option is drawn plain here. The new one is drawn
    // even if the highlight stayed, since the field within a date or time may have changed.
    // painted_highlight_ must still be a valid index, so a menu that shrinks needs Invalidate
    // first.
    if (painted_highlight_ != view_.Highlight()) DrawMenuOption(painted_highlight_);
    DrawMenuOption(view_.Highlight());
  }
  painted_scroll_ = view_.Scroll();
  painted_highlight_ = view_.Highlight();
}

void Painter::PaintAll() const {
  size_t next = menu_.empty() ? 0 : view_.Top();
  DrawArrowRow(layout_.FirstRow() - 1, ARROW_UP, next != 0);
  INTN free_row = layout_.FirstRow();
  for (; next < menu_.size() && view_.IsInView(next); ++next) {
    DrawMenuOption(next);
    free_row = RowOf(next) + menu_[next].row_span;
  }
  // Outside a modal layout the help column is left alone.
  const INTN right = layout_.is_modal ? RightEdge() : layout_.HelpColumn();
  ClearScreenLines({LeftEdge(), right, free_row, EndRow()}, kColourOfFieldText);
  DrawArrowRow(EndRow(), ARROW_DOWN, next != menu_.size());
}

void Painter::DrawArrowRow(INTN row, CHAR16 arrow, bool is_needed) const {
  ClearScreenLines({LeftEdge(), RightEdge(), row, row + 1}, kColourOfFieldText);
  if (!is_needed) return;
  SetColour(kColourOfArrows);
  PrintGlyphAt(layout_.ArrowColumn(), row, arrow);
}

void Painter::DrawMenuOption(size_t index) const {
  const DisplayMenuOption& option = menu_[index];
  // In a menu of mere text the highlight still has a position, but isn't shown.
  const bool is_highlighted = index == view_.Highlight() && option.is_selectable;
  const INTN first_row = std::max(RowOf(index), layout_.FirstRow());
  const INTN end_row = std::min(RowOf(index) + option.row_span, EndRow());
  for (INTN row = first_row; row < end_row; ++row) {
    DrawLine(option, static_cast<size_t>(row - RowOf(index)), row, is_highlighted);
  }
  // Must follow the lines, because DrawLine clears the columns left of the prompt.
  if (KindOf(*option.statement) == EFI_IFR_REF_OP && !option.prompt.empty() && first_row < end_row) {
    PrintGlyphAt(option.prompt_column - 2, first_row, GEOMETRICSHAPE_RIGHT_TRIANGLE);
  }
}

void Painter::DrawLine(const DisplayMenuOption& option, size_t line, INTN row, bool is_highlighted) const {
  const UINTN colour = ColourOf(option);
  ClearScreenLines({LeftEdge(), option.prompt_column, row, row + 1}, colour);
  DrawCell(option.prompt_column, row, LineOf(option.prompt, line), option.prompt_span, colour,
           is_highlighted && !HighlightsValue(option));
  if (IsDateOrTime(*option.statement)) {
    DrawClock(option, row, is_highlighted);
  } else if (option.has_option_column) {
    DrawCell(layout_.OptionColumn(), row, LineOf(option.value, line), OptionSpan(), colour,
             is_highlighted && HighlightsValue(option));
  }
}

void Painter::DrawClock(const DisplayMenuOption& option, INTN row, bool is_highlighted) const {
  for (size_t field = 0; field < kClockFields; ++field) {
    // The value of a date or time holds one text per field, not one per line. Only the last field
    // is padded: at offset 7 in a span of 27 it gets 20 columns.
    const INTN offset = ClockField(*option.statement, field).Column();
    const INTN width = field + 1 == kClockFields ? OptionSpan() - offset : 0;
    DrawCell(layout_.OptionColumn() + offset, row, option.value[field], width, ColourOf(option),
             is_highlighted && field == view_.Field());
  }
}

}  // namespace formview
