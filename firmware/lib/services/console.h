// Formatted text on the console, and a message box.
#pragma once

#include <initializer_list>

#include "lib/base/format.h"
#include "lib/base/tables.h"

// What one call prints at most; the rest is cut.
inline constexpr size_t PcdConsolePrintChars = 320;

// Both return the number of characters printed, 0 when the console failed. They allocate nothing.
size_t ConsolePrintMarker(TextView format, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& console, FormatArguments arguments);

size_t ConsolePrint(TextView format, const auto&... arguments) {
  return ConsolePrintMarker(format, *gST->ConOut, PACK(arguments));
}

// The characters behind these markers take one column, as at the start of a text, or two. A marker takes none.
inline constexpr CHAR16 kNarrowGlyphs = 0xFFF0;
inline constexpr CHAR16 kWideGlyphs = 0xFFF1;

struct GlyphWidth {
  size_t columns;
  size_t characters;
};

// Measures the longest start of a text that fits in `most_columns`.
GlyphWidth ConsoleGlyphWidth(TextView text, size_t most_columns = SIZE_MAX);

// Draws the lines in a frame in the middle of the screen, and puts the cursor and the attribute back.
Result<void> ConsolePopUp(UINTN attribute, std::initializer_list<TextView> lines);
// The same, then waits for a key, also when the box could not be drawn.
EFI_INPUT_KEY ConsolePopUpForKey(UINTN attribute, std::initializer_list<TextView> lines);
