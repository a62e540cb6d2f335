#include "lib/shell/print.h"

#include "lib/base/tables.h"
#include "lib/hii/strings.h"
#include "lib/shell/binding.h"

namespace {

constexpr UINTN kBackgroundMask = 0x70;

// The attribute that an escape's letter selects; none for any other character.
std::optional<UINTN> AttributeOfEscape(CHAR16 letter, UINTN normal) {
  const UINTN background = normal & kBackgroundMask;
  switch (letter) {
    case u'N': return normal;
    case u'E': return background | EFI_YELLOW;
    case u'H': return background | EFI_WHITE;
    case u'B': return background | EFI_BLUE;
    case u'V': return background | EFI_GREEN;
    default: return std::nullopt;
  }
}

bool IsEscapeAt(TextView text, size_t index) {
  return text[index] == u'%' && index + 1 < text.size() && AttributeOfEscape(text[index + 1], 0).has_value();
}

// Carries out the escapes in the text as the format engine produces it, and writes the rest in as few pieces as they
// allow. The first failed write ends the output.
class ColourWriter final : public TextSink {
 public:
  void Write(TextView text) override {
    for (const CHAR16 character : text) Take(character);
  }

  EFI_STATUS Finish() {
    if (follows_percent_) Put(u'%');
    Flush();
    if (has_changed_colour_) console_->SetAttribute(console_, normal_);
    return status_;
  }

 private:
  void Take(CHAR16 character) {
    // A text that holds a NUL would end early for whoever reads it as a string.
    if (character == 0) return;
    const bool follows_caret = std::exchange(follows_caret_, character == u'^');
    if (std::exchange(follows_percent_, false)) {
      if (const std::optional<UINTN> attribute = AttributeOfEscape(character, normal_)) return SetColour(*attribute);
      Put(u'%');
    }
    if (character == u'%' && !follows_caret) {
      follows_percent_ = true;
      return;
    }
    if (character == u'%') StepBackOverCaret();
    Put(character);
  }

  void SetColour(UINTN attribute) {
    Flush();
    console_->SetAttribute(console_, attribute);
    has_changed_colour_ = attribute != normal_;
  }

  void StepBackOverCaret() {
    Flush();
    const auto& mode = *console_->Mode;
    if (mode.CursorColumn <= 0) return;
    console_->SetCursorPosition(console_, static_cast<UINTN>(mode.CursorColumn - 1),
                                static_cast<UINTN>(mode.CursorRow));
  }

  void Put(CHAR16 character) {
    if (length_ == kCapacity) Flush();
    pending_[length_++] = character;
  }

  void Flush() {
    pending_[length_] = 0;
    const TextView text(pending_, std::exchange(length_, 0));
    if (!EFI_ERROR(status_)) status_ = ShellLibWriteStdOut(text);
  }

  static constexpr size_t kCapacity = 511;

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* const console_ = gST->ConOut;
  const UINTN normal_ = static_cast<UINTN>(console_->Mode->Attribute);
  EFI_STATUS status_ = EFI_SUCCESS;
  bool follows_caret_ = false;
  bool follows_percent_ = false;
  bool has_changed_colour_ = false;
  size_t length_ = 0;
  CHAR16 pending_[kCapacity + 1];
};

// Doubles the percent sign of each escape, so that the format engine passes it on. `room` has twice the format's size.
TextView ProtectEscapes(TextView format, std::span<CHAR16> room) {
  size_t length = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (IsEscapeAt(format, i)) room[length++] = u'%';
    room[length++] = format[i];
  }
  return {room.data(), length};
}

}  // namespace

CursorPlace RowStart() { return {.column = 0, .row = gST->ConOut->Mode->CursorRow}; }

EFI_STATUS ShellLibWriteStdOut(TextView text) {
  if (text.empty()) return EFI_SUCCESS;
  if (gShellLibParameters == nullptr) return EFI_UNSUPPORTED;
  UINTN size = text.size() * sizeof(CHAR16);
  return gShellLibProtocol->WriteFile(gShellLibParameters->StdOut, &size, text.data());
}

EFI_STATUS ShellLibPrintWorker(CursorPlace place, TextView format, FormatArguments arguments) {
  constexpr size_t kUsualFormatLength = 128;
  CHAR16 usual_room[2 * kUsualFormatLength];
  Vector<CHAR16> large_room;
  if (format.size() > kUsualFormatLength) TRY(large_room.Resize(2 * format.size()));
  format = ProtectEscapes(format, large_room.empty() ? std::span<CHAR16>(usual_room) : large_room.Span());

  if (place.column != kAtCursor.column && place.row != kAtCursor.row) {
    gST->ConOut->SetCursorPosition(gST->ConOut, static_cast<UINTN>(place.column), static_cast<UINTN>(place.row));
  }
  ColourWriter writer;
  FormatEngine(writer, format, arguments);
  return writer.Finish();
}

EFI_STATUS ShellLibPrintWorker(CursorPlace place, const HiiText& format, FormatArguments arguments) {
  const String text = TRY(HiiStringGet(format.handle, format.id, format.language));
  return ShellLibPrintWorker(place, text, arguments);
}

Result<void> ShellLibPrintHelp(TextView command, TextView sections, bool print_command_text) {
  const String name = TRY(String::Copy(command));
  const String wanted = TRY(String::Copy(sections));
  Owned<CHAR16> page;
  TRY(gShellLibProtocol->GetHelpText(name.CStr(), wanted.empty() ? nullptr : wanted.CStr(), page.Out()));

  TextView text = ViewOf(page.Get());
  if (text.empty()) return Error(EFI_NOT_FOUND);
  while (text.ends_with(u'\r') || text.ends_with(u'\n') || text.ends_with(u' ')) text.remove_suffix(1);
  return print_command_text ? ShellLibPrint(u"%H%-14s%N- %s\r\n", command, text) : ShellLibPrint(u"%N%s\r\n", text);
}
