// The console on a terminal: a grid of cells, of which only the changes are sent.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "board/devices/console/display.h"

namespace board {

// Draws in the terminal's own screen rather than the alternate one, so that its scroll-back works and the last screen
// stays when the board ends. A window smaller than the grid shows the rows around the cursor.
class TerminalDisplay final : public Display {
 public:
  // Scrolls what the window shows out of the way.
  explicit TerminalDisplay(int output);
  // Leaves the terminal's cursor below the text.
  ~TerminalDisplay() override;

  std::optional<ScreenSize> WindowSize() const override { return MeasureWindow(); }
  void Clear(ScreenSize size, uint8_t colors) override;
  void Put(ScreenPosition position, Cell cell) override;
  void Scroll(uint8_t colors) override;
  void BreakLine(ScreenPosition /*cursor*/, bool /*wrapped*/) override {}
  void MoveCursor(ScreenPosition cursor, bool visible) override;
  void Flush() override;

 private:
  using Row = std::vector<Cell>;

  ScreenSize MeasureWindow() const;
  void FitToWindow();
  void BringIntoView(size_t row);
  void Paint();
  void PaintRow(size_t view_row);
  size_t PaintCells(std::span<const Cell> cells);
  void MovePen(ScreenPosition position);
  void SetPenColors(uint8_t colors);
  void ResetPenColors();
  void ShowCursor(bool visible);

  int output_;
  std::string pending_;
  bool changed_ = false;

  ScreenSize size_;
  std::vector<Row> cells_;
  ScreenPosition cursor_;
  bool cursor_visible_ = true;

  // The terminal, as it will be once `pending_` is written.
  ScreenSize window_;
  std::vector<Row> shown_;  // As much of the grid as fits, from row `top_` on.
  size_t top_ = 0;
  std::optional<ScreenPosition> pen_;
  std::optional<uint8_t> pen_colors_;
  bool cursor_shown_ = true;
};

}  // namespace board
