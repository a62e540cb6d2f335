// The host's input as a stream of key strokes. It never blocks.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "board/core/device.h"
#include "uefi/console.h"

namespace board {

class Keyboard {
 public:
  explicit Keyboard(int input) : input_(input) {}

  bool HasKey();
  std::optional<EFI_KEY_DATA> TakeKey();

  // No key is left and none will come. It takes in no input, lest the caller go to sleep on a key that it has missed.
  bool Exhausted() { return ended_ && !HasKey(); }

  // Ends the sleep when there may be another key.
  void Watch(Idle& idle) const;

 private:
  bool Receive();

  int input_;
  bool ended_ = false;
  std::string bytes_;  // Received and not yet decoded.
  std::chrono::steady_clock::time_point received_at_;
  std::optional<EFI_KEY_DATA> next_;
};

}  // namespace board
