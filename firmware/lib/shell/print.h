// Printing to the running command's standard output, so that text follows redirection and pipes.
//
// Colour escapes act on the console, in the format and in the arguments alike: %E yellow, %H white, %B blue, %V green,
// and %N the colour that the print began with, which is also restored at its end. "^%" shows as a plain "%".
//
// A print returns a bare status because most callers have nobody to tell of a failure; TRY takes it all the same.
#pragma once

#include "lib/base/format.h"
#include "uefi/hii.h"

// Where on the console a print begins.
struct CursorPlace {
  INT32 column;
  INT32 row;
};
inline constexpr CursorPlace kAtCursor = {-1, -1};
// Column 0 of the cursor's row.
CursorPlace RowStart();

// A text of a string package; by default in the platform's language.
struct HiiText {
  EFI_HII_HANDLE handle;
  EFI_STRING_ID id;
  AsciiView language = {};
};

EFI_STATUS ShellLibPrintWorker(CursorPlace place, TextView format, FormatArguments arguments);
EFI_STATUS ShellLibPrintWorker(CursorPlace place, const HiiText& format, FormatArguments arguments);

EFI_STATUS ShellLibPrint(TextView format, const auto&... arguments) {
  return ShellLibPrintWorker(kAtCursor, format, PACK(arguments));
}
EFI_STATUS ShellLibPrint(CursorPlace place, TextView format, const auto&... arguments) {
  return ShellLibPrintWorker(place, format, PACK(arguments));
}

// ShellLibPrintHii({handle, msg::kCopying}, source, target)
EFI_STATUS ShellLibPrintHii(const HiiText& format, const auto&... arguments) {
  return ShellLibPrintWorker(kAtCursor, format, PACK(arguments));
}
EFI_STATUS ShellLibPrintHii(CursorPlace place, const HiiText& format, const auto&... arguments) {
  return ShellLibPrintWorker(place, format, PACK(arguments));
}

// The text as it is: no format, no escapes.
EFI_STATUS ShellLibWriteStdOut(TextView text);

// The named sections of a command's help page, or all for an empty `sections`. With `print_command_text` they follow
// the command's name on its line. EFI_NOT_FOUND when there is no text.
Result<void> ShellLibPrintHelp(TextView command, TextView sections, bool print_command_text);
