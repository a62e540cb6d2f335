// Colours, and drawing on the text console. Places are signed, and what falls off the screen is not drawn, so a layout
// needs no care for screens that are too small for it. Nothing here allocates.
#pragma once

#include "lib/services/console.h"

namespace formview {

// `right` and `bottom` are the first column and row outside.
struct Area {
  INTN Width() const { return right - left; }
  INTN Height() const { return bottom - top; }

  INTN left = 0;
  INTN right = 0;
  INTN top = 0;
  INTN bottom = 0;
};

inline constexpr UINTN kColourOfPopup = EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLUE);
inline constexpr UINTN kColourOfPopupInverse = EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLACK);
inline constexpr UINTN kColourOfPickList = EFI_TEXT_ATTR(EFI_WHITE, EFI_CYAN);
inline constexpr UINTN kColourOfArrows = EFI_TEXT_ATTR(EFI_LIGHTRED, EFI_LIGHTGRAY);
inline constexpr UINTN kColourOfInfoText = EFI_TEXT_ATTR(EFI_YELLOW, EFI_LIGHTGRAY);
inline constexpr UINTN kColourOfHelpText = EFI_TEXT_ATTR(EFI_BLUE, EFI_LIGHTGRAY);
inline constexpr UINTN kColourOfGreyedText = EFI_TEXT_ATTR(EFI_DARKGRAY, EFI_LIGHTGRAY);
inline constexpr UINTN kColourOfHighlight = EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLACK);
inline constexpr UINTN kColourOfFieldText = EFI_TEXT_ATTR(EFI_BLACK, EFI_LIGHTGRAY);
inline constexpr UINTN kColourOfSubtitle = EFI_TEXT_ATTR(EFI_BLUE, EFI_LIGHTGRAY);
inline constexpr UINTN kColourOfConsole = EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLACK);

Area WholeScreen();

void SetColour(UINTN colour);
void MoveCursor(INTN column, INTN row);

// Shows or hides the cursor for a scope, at whose end the cursor and the colour are as before.
class [[nodiscard]] ScopedConsole {
 public:
  explicit ScopedConsole(bool show_cursor);
  ScopedConsole(const ScopedConsole&) = delete;
  ScopedConsole& operator=(const ScopedConsole&) = delete;
  ~ScopedConsole();

 private:
  EFI_SIMPLE_TEXT_OUTPUT_MODE saved_;
};

// Texts may hold kNarrowGlyphs and kWideGlyphs.
INTN ColumnsOf(TextView text);
TextView CutToColumns(TextView text, INTN columns);

// These draw in the current colour. Control characters show as blanks.
void PrintAt(INTN column, INTN row, TextView text);
// A text that is narrower than `width` is padded.
void PrintAtWithWidth(INTN column, INTN row, TextView text, INTN width);
void PrintGlyphAt(INTN column, INTN row, CHAR16 glyph, INTN count = 1);
inline void BlankAt(INTN column, INTN row, INTN count) { PrintGlyphAt(column, row, u' ', count); }
// A line along the inner edge of the area.
void DrawBox(const Area& area);

// The colour stays set.
void ClearScreenLines(const Area& area, UINTN colour);

}  // namespace formview
