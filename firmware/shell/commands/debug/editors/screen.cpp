#include "shell/commands/debug/editors/screen.h"

#include "lib/services/console.h"
#include "lib/shell/binding.h"
#include "shell/core/console/output.h"

namespace shell::debug1::editors {
namespace {

// Two bars and a row between them.
constexpr size_t kFewestRows = 3;
// Sending this many unchanged cells again is no dearer than moving the cursor past them.
constexpr size_t kLongestBridge = 6;

constexpr CHAR16 kDelete = 0x7F;
constexpr CHAR16 kLastControl = 0x9F;

CHAR16 Printable(CHAR16 character) {
  if (character == CHAR_TAB) return u' ';
  const bool is_control = character < u' ' || (character >= kDelete && character <= kLastControl);
  return is_control || character == kNarrowGlyphs || character == kWideGlyphs ? u'.' : character;
}

// A console may skip a character for which it has no glyph, and so shift the rest of the row.
CHAR16 WithGlyph(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& console, CHAR16 character) {
  const CHAR16 text[] = {character, CHAR_NULL};
  return character < kDelete || console.TestString(&console, text) == EFI_SUCCESS ? character : u'?';
}

UINTN AttributeOf(Colour colour, UINTN normal) {
  constexpr UINTN kBackgroundColours = 0x07;
  const UINTN background = normal >> 4 & kBackgroundColours;
  switch (colour) {
    case Colour::kReverse: return EFI_TEXT_ATTR(background, normal & kBackgroundColours);
    case Colour::kEmphasis: return EFI_TEXT_ATTR(EFI_YELLOW, background);
    default: return normal;
  }
}

}  // namespace

Result<void> Screen::TakeOver() {
  const auto [columns, rows] = TRY(ScreenSizeOf(*gST->ConOut));
  if (rows < kFewestRows) return Error(EFI_UNSUPPORTED);
  TRY(wanted_.Resize(rows * columns));
  TRY(shown_.Resize(rows * columns));
  TRY(run_.Resize(columns + 1));
  rows_ = rows;
  columns_ = columns;
  console_ = gST->ConOut;
  saved_mode_ = console_->Mode->Mode;
  saved_attribute_ = static_cast<UINTN>(console_->Mode->Attribute);
  // The pager would take painted rows for output, and stop to ask for a key.
  ShellLibSetPageBreak(false);
  console_->ClearScreen(console_);
  console_->EnableCursor(console_, true);
  return {};
}

void Screen::Close() {
  if (console_ == nullptr) return;
  if (console_->Mode->Mode != saved_mode_) console_->SetMode(console_, static_cast<UINTN>(saved_mode_));
  SetColour(Colour::kNormal);
  console_->ClearScreen(console_);
  console_ = nullptr;
}

std::span<Screen::Cell> Screen::Cells(Place place, size_t count) {
  if (place.row >= rows_ || place.column >= columns_) return {};
  return wanted_.Span().subspan(place.row * columns_ + place.column, std::min(count, columns_ - place.column));
}

void Screen::BlankRow(size_t row, Colour colour) {
  for (Cell& cell : Cells({row, 0}, columns_)) cell = {.colour = colour};
}

Place Screen::Put(Place place, TextView text) {
  const std::span<Cell> cells = Cells(place, text.size());
  for (size_t i = 0; i < cells.size(); ++i) cells[i].character = Printable(text[i]);
  return {place.row, place.column + cells.size()};
}

void Screen::Invert(Place place, size_t count) {
  for (Cell& cell : Cells(place, count)) {
    cell.colour = cell.colour == Colour::kReverse ? Colour::kNormal : Colour::kReverse;
  }
}

void Screen::Show(Place cursor) {
  // Writing the last cell would scroll the console.
  wanted_.back() = shown_.back();
  bool has_sent = false;
  for (size_t cell = 0; cell < wanted_.size(); ++cell) {
    if (wanted_[cell] == shown_[cell]) continue;
    if (!std::exchange(has_sent, true)) console_->EnableCursor(console_, false);
    SendRun(cell, EndOfRun(cell));
  }
  SetColour(Colour::kNormal);
  console_->SetCursorPosition(console_, std::min(cursor.column, columns_ - 1), cursor.row);
  if (has_sent) console_->EnableCursor(console_, true);
}

// A run lies in one row, has one colour, and begins and ends with a changed cell.
size_t Screen::EndOfRun(size_t first) const {
  const size_t row_end = first - first % columns_ + columns_;
  size_t end = first + 1;
  for (size_t cell = end; cell < row_end && cell <= end + kLongestBridge; ++cell) {
    if (wanted_[cell].colour != wanted_[first].colour) break;
    if (wanted_[cell] != shown_[cell]) end = cell + 1;
  }
  return end;
}

void Screen::SendRun(size_t first, size_t end) {
  for (size_t cell = first; cell < end; ++cell) {
    shown_[cell] = wanted_[cell];
    run_[cell - first] = WithGlyph(*console_, wanted_[cell].character);
  }
  run_[end - first] = CHAR_NULL;
  SetColour(wanted_[first].colour);
  console_->SetCursorPosition(console_, first % columns_, first / columns_);
  console_->OutputString(console_, run_.data());
}

void Screen::SetColour(Colour colour) {
  const UINTN attribute = AttributeOf(colour, saved_attribute_);
  if (attribute != static_cast<UINTN>(console_->Mode->Attribute)) console_->SetAttribute(console_, attribute);
}

}  // namespace shell::debug1::editors
