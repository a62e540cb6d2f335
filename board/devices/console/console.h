// The board's console: a serial port, and the terminal driver that makes text input and output of it.
#pragma once

#include <unistd.h>

#include <memory>

#include "board/core/device.h"
#include "board/devices/console/keyboard.h"

namespace board {

// A full screen when both descriptors are a terminal, else plain text and scripted keys.
//
// The port is there from power-on. The terminal's handle, at the boot manager's default console path, is made when the
// port is first connected. A disconnection leaves it in place: the system table and running images still use it.
class Console final : public Device {
 public:
  explicit Console(int input = STDIN_FILENO, int output = STDOUT_FILENO);
  ~Console() override;

  void PowerOn() override;
  void PowerOff() override;
  void Poll() override;
  void OnIdle(Idle& idle) override;

 private:
  struct Hardware;

  void Flush();

  int input_;
  int output_;
  Keyboard keyboard_;
  std::unique_ptr<Hardware> hardware_;  // Null while the power is off.
};

}  // namespace board
