// A line of formatted text at a pixel position of the graphics console.
#pragma once

#include <optional>

#include "lib/base/format.h"
#include "uefi/graphics.h"

// A colour that is not given is that of the text console's current attribute.
struct GraphicTextStyle {
  size_t x = 0;
  size_t y = 0;
  std::optional<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> foreground;
  std::optional<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> background;
};

// Both return the number of characters drawn: 0 without a graphics console or a font.
size_t ConsoleGraphicPrintV(const GraphicTextStyle& style, TextView format, FormatArguments arguments);

size_t ConsoleGraphicPrint(const GraphicTextStyle& style, TextView format, const auto&... arguments) {
  return ConsoleGraphicPrintV(style, format, PACK(arguments));
}
