/*
 * Turns calls on the simple text output protocol into drawing on a Display, and keeps the mode,
 * attribute and cursor that go with it. OutputString sends stretches of ordinary characters to the
 * display in one go and leaves the rest to Output and NextRow, where wrapping and scrolling
 * happen. Calls that change the state end in Publish, which copies it to the Mode record that
 * images read and moves the display's cursor. The cursor stays inside the current mode, and the
 * arithmetic on columns relies on that.
 */
#include "board/devices/console/text_output.h"

#include <algorithm>

#include "board/core/device.h"
#include "board/core/report.h"
#include "board/core/unicode.h"

namespace board {
namespace {

constexpr ScreenSize kMode0{80, 25};
constexpr ScreenSize kMode1{80, 50};
constexpr ScreenSize kMode2{100, 31};
constexpr UINTN kLargestAttribute = 0xFF;
constexpr CHAR16 kNarrowMark = 0xFFF0;
constexpr CHAR16 kWideMark = 0xFFF1;

bool Fits(ScreenSize size, ScreenSize window) { return size.columns <= window.columns && size.rows <= window.rows; }

// The standard fixes modes 0 and 1, and lets only mode 1 be missing.
std::vector<ScreenSize> ModesFor(std::optional<ScreenSize> window) {
  if (!window) return {kMode0, kMode1, kMode2};
  // A mode's number is its position in this list, so a missing mode 1 keeps its place as an empty
  // entry. A window of 120x40 gives 80x25, an empty entry, 100x31 and 120x40. A window of 80x25
  // gives mode 0 alone, because an empty entry at the end is dropped.
  std::vector<ScreenSize> modes{kMode0, {}};
  if (Fits(kMode1, *window)) modes[1] = kMode1;
  if (Fits(kMode2, *window)) modes.emplace_back(kMode2);
  if (Fits(kMode0, *window) && std::ranges::find(modes, *window) == modes.end()) modes.push_back(*window);
  if (modes.back().rows == 0) modes.pop_back();
  return modes;
}

// Other control characters would let the text of a file command the host's terminal.
bool CanOutput(CHAR16 character) {
  if (character >= u' ') return IsUcs2(character) && (character < u'\x7F' || character > u'\x9F');
  return character == CHAR_BACKSPACE || character == CHAR_TAB || character == CHAR_LINEFEED ||
         character == CHAR_CARRIAGE_RETURN;
}

// A character that Output puts on the display and follows with the cursor.
bool IsPlain(CHAR16 character) {
  return character >= u' ' && CanOutput(character) && character != kNarrowMark && character != kWideMark;
}

}  // namespace

TextOutput::TextOutput(Display& display)
    : display_(display),
      modes_(ModesFor(display.WindowSize())),
      protocol_{{.Reset = Member<&TextOutput::Reset>::Call,
                 .OutputString = Member<&TextOutput::OutputString>::Call,
                 .TestString = Member<&TextOutput::TestString>::Call,
                 .QueryMode = Member<&TextOutput::QueryMode>::Call,
                 .SetMode = Member<&TextOutput::SetMode>::Call,
                 .SetAttribute = Member<&TextOutput::SetAttribute>::Call,
                 .ClearScreen = Member<&TextOutput::ClearScreen>::Call,
                 .SetCursorPosition = Member<&TextOutput::SetCursorPosition>::Call,
                 .EnableCursor = Member<&TextOutput::EnableCursor>::Call,
                 .Mode = &record_},
                this} {
  // The mode has to be settled before Reset, which clears the screen at the current mode's size. A
  // window smaller than 80x25 isn't in the list and leaves mode 0.
  if (const auto window = display.WindowSize()) {
    const auto filling = std::ranges::find(modes_, *window);
    if (filling != modes_.end()) mode_ = static_cast<size_t>(filling - modes_.begin());
  }
  Reset(false);
}

EFI_STATUS TextOutput::Reset(BOOLEAN /*extended_verification*/) {
  attribute_ = EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLACK);
  return ClearScreen();
}

EFI_STATUS TextOutput::OutputString(const CHAR16* text) {
  if (text == nullptr) {
    ReportMisuse("OutputString of a null pointer");
    return EFI_INVALID_PARAMETER;
  }
  EFI_STATUS status = EFI_SUCCESS;
  while (*text != CHAR_NULL) {
    // Characters that only move the cursor on go to the display together, up to the last column of the row.
    const size_t room = size().columns - cursor_.column - 1;
    // With 80 columns and the cursor in column 70, room is 9: the run fills columns 70 to 78, and
    // the character for column 79 goes through Output, which wraps the line. So a run never has to
    // wrap.
    size_t length = 0;
    while (length < room && IsPlain(text[length])) ++length;
    if (length != 0) {
      display_.PutRun(cursor_, {text, length}, colors());
      cursor_.column += length;
      text += length;
      continue;
    }
    const bool known = CanOutput(*text);
    // The text goes on after a character that can't be shown: a question mark takes its place, and
    // the caller gets the warning at the end.
    if (!known) status = EFI_WARN_UNKNOWN_GLYPH;
    Output(known ? *text : u'?');
    ++text;
  }
  Publish();
  active_ = true;
  NoteProgress();
  return status;
}

EFI_STATUS TextOutput::TestString(const CHAR16* text) {
  if (text == nullptr) return EFI_INVALID_PARAMETER;
  return std::ranges::all_of(std::u16string_view(text), CanOutput) ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

EFI_STATUS TextOutput::QueryMode(UINTN mode, UINTN* columns, UINTN* rows) {
  if (columns == nullptr || rows == nullptr) return EFI_INVALID_PARAMETER;
  if (!HasMode(mode)) return EFI_UNSUPPORTED;
  *columns = modes_[mode].columns;
  *rows = modes_[mode].rows;
  return EFI_SUCCESS;
}

EFI_STATUS TextOutput::SetMode(UINTN mode) {
  if (!HasMode(mode)) return EFI_UNSUPPORTED;
  // The new mode comes first, because ClearScreen clears at its size and brings the cursor home;
  // the old position may lie outside it.
  mode_ = mode;
  return ClearScreen();
}

EFI_STATUS TextOutput::SetAttribute(UINTN attribute) {
  if (attribute > kLargestAttribute) return EFI_UNSUPPORTED;
  attribute_ = attribute;
  Publish();
  return EFI_SUCCESS;
}

EFI_STATUS TextOutput::ClearScreen() {
  display_.Clear(size(), colors());
  return SetCursorPosition(0, 0);
}

EFI_STATUS TextOutput::SetCursorPosition(UINTN column, UINTN row) {
  if (column >= size().columns || row >= size().rows) return EFI_UNSUPPORTED;
  cursor_ = {column, row};
  Publish();
  return EFI_SUCCESS;
}

EFI_STATUS TextOutput::EnableCursor(BOOLEAN visible) {
  cursor_visible_ = visible != 0;
  Publish();
  return EFI_SUCCESS;
}

void TextOutput::Output(CHAR16 character) {
  switch (character) {
    case kNarrowMark:
    case kWideMark: break;
    case CHAR_CARRIAGE_RETURN: cursor_.column = 0; break;
    case CHAR_BACKSPACE:
      if (cursor_.column > 0) --cursor_.column;
      break;
    // A line feed keeps the column; it takes a carriage return as well to reach the start of the
    // next row.
    case CHAR_LINEFEED: NextRow(false); break;
    default:
      display_.Put(cursor_, {character, colors()});
      if (++cursor_.column < size().columns) break;
      cursor_.column = 0;
      NextRow(true);
  }
}

void TextOutput::NextRow(bool wrapped) {
  // On the last row the picture moves up instead of the cursor moving down. The display is told of
  // the break afterwards, with a position that is already on the new row.
  if (cursor_.row + 1 < size().rows) {
    ++cursor_.row;
  } else {
    display_.Scroll(colors());
  }
  display_.BreakLine(cursor_, wrapped);
}

void TextOutput::Publish() {
  record_ = {.MaxMode = static_cast<INT32>(modes_.size()),
             .Mode = static_cast<INT32>(mode_),
             .Attribute = static_cast<INT32>(attribute_),
             .CursorColumn = static_cast<INT32>(cursor_.column),
             .CursorRow = static_cast<INT32>(cursor_.row),
             .CursorVisible = cursor_visible_};
  display_.MoveCursor(cursor_, cursor_visible_);
}

}  // namespace board
