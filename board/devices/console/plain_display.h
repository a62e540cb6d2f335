// The console on a pipe or a file: a transcript in plain UTF-8, without escapes or wrapping.
#pragma once

#include <string>

#include "board/devices/console/display.h"

namespace board {

// Text that doesn't follow on from the text before it is indented to its column, on a new line if need be.
class PlainDisplay final : public Display {
 public:
  explicit PlainDisplay(int output) : output_(output) {}

  std::optional<ScreenSize> WindowSize() const override { return std::nullopt; }
  void Clear(ScreenSize size, uint8_t colors) override;
  void Put(ScreenPosition position, Cell cell) override;
  void PutRun(ScreenPosition position, std::u16string_view characters, uint8_t colors) override;
  void Scroll(uint8_t /*colors*/) override {}
  void BreakLine(ScreenPosition cursor, bool wrapped) override;
  void MoveCursor(ScreenPosition /*cursor*/, bool /*visible*/) override {}
  void Flush() override;

 private:
  void EndLine();
  void JumpTo(ScreenPosition position);

  int output_;
  std::string pending_;
  ScreenPosition next_;  // Where text that follows on would start.
  bool line_started_ = false;
};

}  // namespace board
