// The console as a grid of cells. An editor paints all that it wants to be seen, and Show sends just the cells that
// differ from what is there, which is what a serial line needs. No text is interpreted on its way.
#pragma once

#include "lib/base/string.h"
#include "lib/base/tables.h"
#include "shell/commands/debug/editors/viewport.h"

namespace shell::debug1::editors {

enum class Colour : UINT8 { kNormal, kReverse, kEmphasis };

class Screen {
 public:
  Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  ~Screen() { Close(); }

  // Takes the console over and clears it.
  Result<void> TakeOver();
  // Gives it back cleared, in the mode and the colours that it had.
  void Close();

  size_t Rows() const { return rows_; }
  size_t Columns() const { return columns_; }

  // These ignore what lies off the screen. A character that is not for printing shows as a dot, a tab as a blank.
  void BlankRow(size_t row, Colour colour = Colour::kNormal);
  // The cells keep their colours. Returns the place behind the text.
  Place Put(Place place, TextView text);
  // Swaps normal and reverse video.
  void Invert(Place place, size_t count = 1);

  void Show(Place cursor);

 private:
  struct Cell {
    CHAR16 character = u' ';
    Colour colour = Colour::kNormal;

    friend bool operator==(const Cell&, const Cell&) = default;
  };

  std::span<Cell> Cells(Place place, size_t count);
  size_t EndOfRun(size_t first) const;
  void SendRun(size_t first, size_t end);
  void SetColour(Colour colour);

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* console_ = nullptr;  // null unless open
  INT32 saved_mode_ = 0;
  UINTN saved_attribute_ = 0;
  size_t rows_ = 0;
  size_t columns_ = 0;
  Vector<Cell> wanted_;
  Vector<Cell> shown_;
  Vector<CHAR16> run_;  // room for a row and a terminator
};

}  // namespace shell::debug1::editors
