#include "shell/core/state/hex_dump.h"

#include "lib/shell/print.h"

namespace shell {
namespace {

constexpr size_t kBytesPerLine = 16;
constexpr TextView kLineFormat = u"%*a%08X: %-48a *%a*\r\n";

// Calls `emit` with the arguments of each line's format.
Result<void> ForEachLine(UINTN indent, UINT64 offset, std::span<const UINT8> data, auto emit) {
  constexpr AsciiView kDigits = "0123456789ABCDEF";
  for (size_t start = 0; start < data.size(); start += kBytesPerLine) {
    CHAR8 hex[3 * kBytesPerLine + 1] = {};
    CHAR8 characters[kBytesPerLine + 1] = {};
    for (size_t i = 0; i < kBytesPerLine && start + i < data.size(); ++i) {
      const UINT8 byte = data[start + i];
      hex[3 * i] = kDigits[byte / 16];
      hex[3 * i + 1] = kDigits[byte % 16];
      hex[3 * i + 2] = i + 1 == kBytesPerLine / 2 ? '-' : ' ';
      characters[i] = byte >= ' ' && byte <= 'z' ? static_cast<CHAR8>(byte) : '.';
    }
    TRY(emit(indent, "", static_cast<UINT32>(offset + start), hex, characters));
  }
  return {};
}

}  // namespace

// The bytes may spell a colour escape, so the line is written and not printed.
Result<void> ShellCommandHexDump(UINTN indent, UINT64 offset, std::span<const UINT8> data) {
  String line;
  return ForEachLine(indent, offset, data, [&line](const auto&... arguments) -> Result<void> {
    line.Clear();
    TRY(StrAppendFormat(line, kLineFormat, arguments...));
    return ShellLibWriteStdOut(line);
  });
}

Result<void> ShellCommandHexDumpToString(String& text, UINTN indent, UINT64 offset, std::span<const UINT8> data) {
  return ForEachLine(indent, offset, data,
                     [&text](const auto&... arguments) { return StrAppendFormat(text, kLineFormat, arguments...); });
}

}  // namespace shell
