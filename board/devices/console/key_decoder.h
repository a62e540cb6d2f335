// From the bytes that a terminal sends to key strokes.
#pragma once

#include <optional>
#include <string_view>

#include "uefi/console.h"

namespace board {

struct DecodedKey {
  size_t length = 0;                // The bytes used; 0 when they are only the start of a key.
  std::optional<EFI_KEY_DATA> key;  // Empty for bytes that mean nothing to the firmware.
};

// Decodes the first key of `bytes`. `complete` says that no more of it will come, which tells the Esc key from the
// start of a sequence. CR and LF are both Enter, DEL is Backspace, and Ctrl with a letter is character 1 to 26.
DecodedKey DecodeKey(std::string_view bytes, bool complete);

}  // namespace board
