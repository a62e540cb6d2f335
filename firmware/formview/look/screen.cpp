#include "formview/look/screen.h"

#include <algorithm>

#include "lib/base/text.h"

namespace formview {
namespace {

UINTN CurrentColour() { return static_cast<UINTN>(gST->ConOut->Mode->Attribute); }

// Writes along one row, a buffer at a time, as far as the screen goes.
class RowWriter {
 public:
  RowWriter(INTN column, INTN row) {
    const Area screen = WholeScreen();
    if (column < 0 || column >= screen.right || row < 0 || row >= screen.bottom) return;
    // Writing the very last cell would scroll the screen.
    room_ = screen.right - column - (row == screen.bottom - 1 ? 1 : 0);
    MoveCursor(column, row);
    SetWide(false);
  }
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;
  ~RowWriter() { SetWide(false); }

  void Write(TextView text) {
    for (const CHAR16 character : text) {
      if (character == kNarrowGlyphs || character == kWideGlyphs) {
        SetWide(character == kWideGlyphs);
      } else {
        Repeat(std::max(character, u' '), 1);
      }
    }
    SetWide(false);
  }

  void Repeat(CHAR16 glyph, INTN count) {
    const INTN columns = is_wide_ ? 2 : 1;
    for (; count > 0 && room_ >= columns; --count, room_ -= columns) {
      if (length_ == kCapacity) Flush();
      buffer_[length_++] = glyph;
    }
  }

 private:
  static constexpr size_t kCapacity = 128;

  void SetWide(bool is_wide) {
    Flush();
    is_wide_ = is_wide;
    SetColour((CurrentColour() & ~EFI_WIDE_ATTRIBUTE) | (is_wide ? EFI_WIDE_ATTRIBUTE : 0));
  }

  void Flush() {
    if (length_ == 0) return;
    buffer_[std::exchange(length_, 0)] = CHAR_NULL;
    gST->ConOut->OutputString(gST->ConOut, buffer_);
  }

  CHAR16 buffer_[kCapacity + 1];
  size_t length_ = 0;
  INTN room_ = 0;
  bool is_wide_ = false;
};

void DrawBoxEdge(const Area& area, INTN row, CHAR16 left, CHAR16 right) {
  RowWriter writer(area.left, row);
  writer.Repeat(left, 1);
  writer.Repeat(BOXDRAW_HORIZONTAL, area.Width() - 2);
  writer.Repeat(right, 1);
}

}  // namespace

Area WholeScreen() {
  UINTN columns = 0;
  UINTN rows = 0;
  gST->ConOut->QueryMode(gST->ConOut, static_cast<UINTN>(gST->ConOut->Mode->Mode), &columns, &rows);
  return {.right = static_cast<INTN>(columns), .bottom = static_cast<INTN>(rows)};
}

// On a serial line, each change of colour costs as much as a word.
void SetColour(UINTN colour) {
  if (colour != CurrentColour()) gST->ConOut->SetAttribute(gST->ConOut, colour);
}

void MoveCursor(INTN column, INTN row) {
  gST->ConOut->SetCursorPosition(gST->ConOut, static_cast<UINTN>(column), static_cast<UINTN>(row));
}

ScopedConsole::ScopedConsole(bool show_cursor) : saved_(*gST->ConOut->Mode) {
  gST->ConOut->EnableCursor(gST->ConOut, show_cursor);
}

ScopedConsole::~ScopedConsole() {
  SetColour(static_cast<UINTN>(saved_.Attribute));
  gST->ConOut->EnableCursor(gST->ConOut, saved_.CursorVisible);
}

INTN ColumnsOf(TextView text) { return static_cast<INTN>(ConsoleGlyphWidth(text).columns); }

TextView CutToColumns(TextView text, INTN columns) {
  return Left(text, ConsoleGlyphWidth(text, static_cast<size_t>(std::max<INTN>(columns, 0))).characters);
}

void PrintAt(INTN column, INTN row, TextView text) { RowWriter(column, row).Write(text); }

void PrintAtWithWidth(INTN column, INTN row, TextView text, INTN width) {
  RowWriter writer(column, row);
  writer.Write(text);
  writer.Repeat(u' ', width - ColumnsOf(text));
}

void PrintGlyphAt(INTN column, INTN row, CHAR16 glyph, INTN count) {
  if (count > 0) RowWriter(column, row).Repeat(glyph, count);
}

void DrawBox(const Area& area) {
  DrawBoxEdge(area, area.top, BOXDRAW_DOWN_RIGHT, BOXDRAW_DOWN_LEFT);
  for (INTN row = area.top + 1; row < area.bottom - 1; ++row) {
    PrintGlyphAt(area.left, row, BOXDRAW_VERTICAL);
    PrintGlyphAt(area.right - 1, row, BOXDRAW_VERTICAL);
  }
  DrawBoxEdge(area, area.bottom - 1, BOXDRAW_UP_RIGHT, BOXDRAW_UP_LEFT);
}

void ClearScreenLines(const Area& area, UINTN colour) {
  SetColour(colour);
  for (INTN row = area.top; row < area.bottom; ++row) BlankAt(area.left, row, area.Width());
}

}  // namespace formview
