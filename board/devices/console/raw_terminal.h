// Takes the host's terminal for the console, and gives it back on every way out.
#pragma once

#include <string_view>

namespace board {

// Undoes what the display sets: the scrolling region, the colours, no wrapping and a hidden cursor.
inline constexpr std::string_view kResetTerminalModes = "\x1b[r\x1b[m\x1b[?7h\x1b[?25h";

// While one exists, keys arrive one by one and unechoed, Ctrl-C, Ctrl-S and Ctrl-Z among them; only Ctrl-\ ends the
// process. A fatal signal restores the terminal as the destructor does. One at a time.
class RawTerminal {
 public:
  RawTerminal(int input, int output);
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;
  ~RawTerminal();
};

}  // namespace board
