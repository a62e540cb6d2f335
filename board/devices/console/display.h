// Where the console's text goes on the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace board {

struct ScreenSize {
  size_t columns = 0;
  size_t rows = 0;

  bool operator==(const ScreenSize&) const = default;
};

struct ScreenPosition {
  size_t column = 0;
  size_t row = 0;

  bool operator==(const ScreenPosition&) const = default;
};

struct Cell {
  char16_t character = u' ';
  uint8_t colors = 0;  // A text attribute without the wide bit.

  bool operator==(const Cell&) const = default;
};

// The caller owns the cursor and keeps every position inside the size of the last Clear.
class Display {
 public:
  virtual ~Display() = default;

  // The host's window, if there is one to fit into.
  virtual std::optional<ScreenSize> WindowSize() const = 0;

  virtual void Clear(ScreenSize size, uint8_t colors) = 0;
  virtual void Put(ScreenPosition position, Cell cell) = 0;
  // Characters in one colour from `position` on, all inside its row.
  virtual void PutRun(ScreenPosition position, std::u16string_view characters, uint8_t colors) {
    for (const char16_t character : characters) {
      Put(position, {character, colors});
      ++position.column;
    }
  }
  // Moves all rows up by one and blanks the last.
  virtual void Scroll(uint8_t colors) = 0;
  // The text goes on at `cursor` in the next row: after a line feed, or because it `wrapped` at the right edge.
  virtual void BreakLine(ScreenPosition cursor, bool wrapped) = 0;
  virtual void MoveCursor(ScreenPosition cursor, bool visible) = 0;

  // Nothing need reach the host before this.
  virtual void Flush() = 0;
};

}  // namespace board
