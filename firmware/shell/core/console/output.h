// Writing straight to a console, with no format and no colour escapes.
#pragma once

#include "lib/base/bytes.h"
#include "uefi/console.h"

namespace shell {

struct ScreenSize {
  size_t columns;
  size_t rows;
};

// Of the current mode; neither is 0.
Result<ScreenSize> ScreenSizeOf(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& console);

// Writes UCS-2 text that need be neither aligned nor terminated. A NUL ends it.
Result<void> WriteToConsole(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& console, ByteSpan text);

}  // namespace shell
