/*
 * Asks a console for its size and writes text to it in terminated pieces, passing on the first
 * failure; pieces written before that stay on the screen.
 */
#include "shell/core/console/output.h"

#include "lib/base/memory.h"

namespace shell {

Result<ScreenSize> ScreenSizeOf(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& console) {
  ScreenSize size = {};
  TRY(console.QueryMode(&console, static_cast<UINTN>(console.Mode->Mode), &size.columns, &size.rows));
  // Callers divide by the columns and subtract one from the rows, so a zero must not get through.
  if (size.columns == 0 || size.rows == 0) return Error(EFI_DEVICE_ERROR);
  return size;
}

Result<void> WriteToConsole(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& console, ByteSpan text) {
  constexpr size_t kPieceLength = 255;
  CHAR16 piece[kPieceLength + 1];
  // 600 characters go out as 255, 255 and 90; an odd byte at the end is ignored.
  while (text.size() >= sizeof(CHAR16)) {
    const size_t left = text.size() / sizeof(CHAR16);
    const size_t length = left < kPieceLength ? left : kPieceLength;
    MemCopy(piece, text.data(), length * sizeof(CHAR16));
    piece[length] = CHAR_NULL;
    TRY(console.OutputString(&console, piece));
    if (TextView(piece).size() < length) break;
    text = text.subspan(length * sizeof(CHAR16));
  }
  return {};
}

}  // namespace shell
