#include "lib/services/console.h"

#include <algorithm>

#include "lib/base/scope.h"
#include "lib/base/text.h"
#include "lib/services/event.h"

namespace {

constexpr size_t kFrameColumns = 2;
// The frame's two rows, and the screen's last one, where writing could scroll.
constexpr size_t kReservedRows = 3;
constexpr TextView kEllipsis = u"...";

class PopUp {
 public:
  PopUp(size_t column, size_t row, size_t width) : column_(column), row_(row), width_(width) {}

  Result<void> Draw(std::span<const TextView> lines) {
    TRY(DrawFrame(BOXDRAW_DOWN_RIGHT, BOXDRAW_HORIZONTAL, BOXDRAW_DOWN_LEFT));
    for (const TextView line : lines) {
      ++row_;
      TRY(DrawFrame(BOXDRAW_VERTICAL, u' ', BOXDRAW_VERTICAL));
      TRY(DrawLine(line));
    }
    ++row_;
    return DrawFrame(BOXDRAW_UP_RIGHT, BOXDRAW_HORIZONTAL, BOXDRAW_UP_LEFT);
  }

 private:
  Result<void> DrawFrame(CHAR16 left, CHAR16 middle, CHAR16 right) const {
    String text;
    TRY(text.Append(middle, width_ + kFrameColumns));
    text[0] = left;
    text[width_ + 1] = right;
    Show(0, text);
    return {};
  }

  Result<void> DrawLine(TextView line) const {
    const auto [columns, characters] = ConsoleGlyphWidth(line, width_);
    if (characters == line.size()) {
      Show(1 + (width_ - columns) / 2, TRY(String::Copy(line)));
    } else {
      const size_t dots = std::min(characters, kEllipsis.size());
      Show(1, TRY(String::Join({Left(line, characters - dots), Left(kEllipsis, dots)})));
    }
    return {};
  }

  void Show(size_t indent, const String& text) const {
    gST->ConOut->SetCursorPosition(gST->ConOut, column_ + indent, row_);
    gST->ConOut->OutputString(gST->ConOut, text.CStr());
  }

  size_t column_;
  size_t row_;
  size_t width_;  // inside the frame
};

}  // namespace

size_t ConsolePrintMarker(TextView format, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& console, FormatArguments arguments) {
  CHAR16 text[PcdConsolePrintChars + 1];
  const size_t length = StrFormatV(text, format, arguments);
  return length == 0 || EFI_ERROR(console.OutputString(&console, text)) ? 0 : length;
}

GlyphWidth ConsoleGlyphWidth(TextView text, size_t most_columns) {
  GlyphWidth width = {};
  size_t step = 1;
  for (const CHAR16 character : text) {
    if (character == kNarrowGlyphs || character == kWideGlyphs) {
      step = character == kWideGlyphs ? 2 : 1;
    } else {
      if (width.columns + step > most_columns) break;
      width.columns += step;
    }
    ++width.characters;
  }
  return width;
}

Result<void> ConsolePopUp(UINTN attribute, std::initializer_list<TextView> lines) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* const console = gST->ConOut;
  const EFI_SIMPLE_TEXT_OUTPUT_MODE saved = *console->Mode;
  UINTN columns = 0;
  UINTN rows = 0;
  TRY(console->QueryMode(console, saved.Mode, &columns, &rows));
  if (columns < kFrameColumns || rows < kReservedRows) return Error(EFI_UNSUPPORTED);

  size_t width = 0;
  for (const TextView line : lines) width = std::max(width, ConsoleGlyphWidth(line).columns);
  width = std::min(width, columns - kFrameColumns);
  const size_t height = std::min(lines.size(), rows - kReservedRows);

  const ScopeGuard restore([&] {
    console->EnableCursor(console, saved.CursorVisible);
    console->SetCursorPosition(console, saved.CursorColumn, saved.CursorRow);
    console->SetAttribute(console, saved.Attribute);
  });
  console->EnableCursor(console, false);
  console->SetAttribute(console, attribute);
  PopUp box((columns - width - kFrameColumns) / 2, (rows - height - kReservedRows) / 2, width);
  return box.Draw({lines.begin(), height});
}

EFI_INPUT_KEY ConsolePopUpForKey(UINTN attribute, std::initializer_list<TextView> lines) {
  Ignore(ConsolePopUp(attribute, lines));
  while (true) {
    EFI_INPUT_KEY key = {};
    const EFI_STATUS status = gST->ConIn->ReadKeyStroke(gST->ConIn, &key);
    if (!EFI_ERROR(status)) return key;
    if (status == EFI_NOT_READY) Ignore(WaitForAny({gST->ConIn->WaitForKey}));
  }
}
