// The simple text output protocol: modes, attributes and the cursor, over a display.
#pragma once

#include <vector>

#include "board/devices/console/display.h"
#include "lib/base/served.h"
#include "uefi/console.h"

namespace board {

// The modes are 80x25, 80x50 and 100x31, as far as they fit the display's window, and the window's own size. It starts
// in the mode that fills the window. Images may write to the Mode record; the next call puts it right.
class TextOutput {
 public:
  explicit TextOutput(Display& display);
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* protocol() { return protocol_.get(); }

  // Whether any text has been output since the last call.
  bool TakeActivity() { return std::exchange(active_, false); }

 private:
  EFI_STATUS Reset(BOOLEAN extended_verification);
  EFI_STATUS OutputString(const CHAR16* text);
  EFI_STATUS TestString(const CHAR16* text);
  EFI_STATUS QueryMode(UINTN mode, UINTN* columns, UINTN* rows);
  EFI_STATUS SetMode(UINTN mode);
  EFI_STATUS SetAttribute(UINTN attribute);
  EFI_STATUS ClearScreen();
  EFI_STATUS SetCursorPosition(UINTN column, UINTN row);
  EFI_STATUS EnableCursor(BOOLEAN visible);

  void Output(CHAR16 character);
  void NextRow(bool wrapped);
  void Publish();
  bool HasMode(UINTN mode) const { return mode < modes_.size() && modes_[mode].rows != 0; }
  ScreenSize size() const { return modes_[mode_]; }
  uint8_t colors() const { return static_cast<uint8_t>(attribute_ & ~EFI_WIDE_ATTRIBUTE); }

  Display& display_;
  std::vector<ScreenSize> modes_;  // A missing one has no rows.
  size_t mode_ = 0;
  UINTN attribute_ = 0;
  ScreenPosition cursor_;
  bool cursor_visible_ = true;
  bool active_ = false;
  EFI_SIMPLE_TEXT_OUTPUT_MODE record_{};
  Served<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, TextOutput> protocol_;
};

}  // namespace board
