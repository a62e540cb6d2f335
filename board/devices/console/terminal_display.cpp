#include "board/devices/console/terminal_display.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <array>

#include "board/core/descriptor.h"
#include "board/core/unicode.h"
#include "board/devices/console/raw_terminal.h"
#include "uefi/console.h"

namespace board {
namespace {

constexpr ScreenSize kAssumedWindow{80, 25};
constexpr Cell kUnknownCell{.character = 0};  // Equals no cell of the grid, so it is always painted.
constexpr size_t kShortestErasure = 8;        // Fewer blanks are cheaper to send as they are.

// The standard counts colours as blue, green, red; terminals as red, green, blue.
constexpr std::array<size_t, 8> kTerminalColor{0, 4, 2, 6, 1, 5, 3, 7};
constexpr size_t kForeground = 30;
constexpr size_t kBackground = 40;
constexpr size_t kBrightForeground = 90;

constexpr size_t Background(uint8_t colors) { return colors >> 4; }

// Latin letters, arrows, lines and shapes. After any other character the terminal's cursor may be anywhere.
constexpr bool TakesOneColumn(char16_t character) {
  return character < u'\u0300' || (character >= u'\u2190' && character <= u'\u21FF') ||
         (character >= u'\u2500' && character <= u'\u25FC');
}

bool IsBlank(const Cell& cell) { return cell.character == u' ' && Background(cell.colors) == EFI_BLACK; }

std::string Control(size_t parameter, char function) { return "\x1b[" + std::to_string(parameter) + function; }

std::string Control(size_t first, size_t second, char function) {
  return "\x1b[" + std::to_string(first) + ';' + std::to_string(second) + function;
}

}  // namespace

TerminalDisplay::TerminalDisplay(int output) : output_(output) {
  pending_.append(MeasureWindow().rows, '\n');
  pending_ += "\x1b[?7l";  // No wrapping, so that the last cell can be written.
}

TerminalDisplay::~TerminalDisplay() {
  Flush();
  size_t used_rows = shown_.size();
  while (used_rows > 1 && std::ranges::all_of(shown_[used_rows - 1], IsBlank)) --used_rows;
  WriteAll(output_, std::string(kResetTerminalModes) + Control(used_rows, 'H') + "\r\n");
}

ScreenSize TerminalDisplay::MeasureWindow() const {
  winsize window{};
  if (ioctl(output_, TIOCGWINSZ, &window) != 0 || window.ws_col == 0 || window.ws_row == 0) return kAssumedWindow;
  return ScreenSize{window.ws_col, window.ws_row};
}

void TerminalDisplay::Clear(ScreenSize size, uint8_t colors) {
  cells_.assign(size.rows, Row(size.columns, {u' ', colors}));
  changed_ = true;
  if (size == size_) return;
  size_ = size;
  FitToWindow();
}

void TerminalDisplay::Put(ScreenPosition position, Cell cell) {
  if (cell.character == u'\t') cell.character = u' ';
  cells_[position.row][position.column] = cell;
  changed_ = true;
}

// The terminal does the scrolling, so every row passes through its scroll-back however fast the text comes.
void TerminalDisplay::Scroll(uint8_t colors) {
  BringIntoView(size_.rows - 1);
  Paint();
  ResetPenColors();
  MovePen({0, shown_.size() - 1});
  pending_ += '\n';
  std::ranges::rotate(shown_, shown_.begin() + 1);
  std::ranges::fill(shown_.back(), kUnknownCell);
  std::ranges::rotate(cells_, cells_.begin() + 1);
  std::ranges::fill(cells_.back(), Cell{u' ', colors});
  changed_ = true;
}

void TerminalDisplay::MoveCursor(ScreenPosition cursor, bool visible) {
  changed_ |= cursor != cursor_ || visible != cursor_visible_;
  cursor_ = cursor;
  cursor_visible_ = visible;
}

void TerminalDisplay::Flush() {
  if (!changed_) return;
  changed_ = false;
  if (MeasureWindow() != window_) FitToWindow();
  BringIntoView(cursor_.row);
  Paint();
  MovePen({cursor_.column, cursor_.row - top_});
  ShowCursor(cursor_visible_);
  WriteAll(output_, pending_);
  pending_.clear();
}

void TerminalDisplay::FitToWindow() {
  window_ = MeasureWindow();
  shown_.assign(std::min(size_.rows, window_.rows), Row(std::min(size_.columns, window_.columns), kUnknownCell));
  top_ = 0;
  ResetPenColors();
  pending_ += Control(1, shown_.size(), 'r') + Control(2, 'J');  // Scroll only these rows; erase all.
  pen_.reset();
}

void TerminalDisplay::BringIntoView(size_t row) {
  top_ = std::min(top_, row);
  if (row >= top_ + shown_.size()) top_ = row + 1 - shown_.size();
}

void TerminalDisplay::Paint() {
  for (size_t view_row = 0; view_row < shown_.size(); ++view_row) PaintRow(view_row);
}

void TerminalDisplay::PaintRow(size_t view_row) {
  Row& shown = shown_[view_row];
  const auto wanted = std::span(cells_[top_ + view_row]).first(shown.size());
  for (size_t column = 0; column < wanted.size();) {
    if (wanted[column] == shown[column]) {
      ++column;
      continue;
    }
    ShowCursor(false);
    MovePen({column, view_row});
    column += PaintCells(wanted.subspan(column));
  }
  std::ranges::copy(wanted, shown.begin());
}

// Paints the first of `cells` at the pen, or a whole run of blanks, and tells how many it did. Only black is erased:
// not every terminal erases with the background colour.
size_t TerminalDisplay::PaintCells(std::span<const Cell> cells) {
  const Cell first = cells.front();
  SetPenColors(first.colors);
  if (IsBlank(first)) {
    const auto run =
        static_cast<size_t>(std::ranges::find_if(cells, [&](Cell cell) { return cell != first; }) - cells.begin());
    if (run >= kShortestErasure) {
      pending_ += Control(run, 'X');
      return run;
    }
  }
  AppendUtf8(pending_, first.character);
  if (pen_ && TakesOneColumn(first.character) && cells.size() > 1) {
    ++pen_->column;
  } else {
    pen_.reset();
  }
  return 1;
}

void TerminalDisplay::MovePen(ScreenPosition position) {
  if (pen_ != position) pending_ += Control(position.row + 1, position.column + 1, 'H');
  pen_ = position;
}

void TerminalDisplay::SetPenColors(uint8_t colors) {
  if (pen_colors_ == colors) return;
  pen_colors_ = colors;
  const size_t foreground = (colors & EFI_BRIGHT) != 0 ? kBrightForeground : kForeground;
  pending_ += Control(foreground + kTerminalColor[colors % kTerminalColor.size()],
                      kBackground + kTerminalColor[Background(colors)], 'm');
}

void TerminalDisplay::ResetPenColors() {
  pending_ += Control(0, 'm');
  pen_colors_.reset();
}

void TerminalDisplay::ShowCursor(bool visible) {
  if (cursor_shown_ != visible) pending_ += visible ? "\x1b[?25h" : "\x1b[?25l";
  cursor_shown_ = visible;
}

}  // namespace board
