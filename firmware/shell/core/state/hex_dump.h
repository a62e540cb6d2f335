// Bytes as lines of sixteen: "00000100: 30 31 32 33 34 35 36 37-38 39 41 42 43 44 45 46  *0123456789ABCDEF*".
#pragma once

#include <span>

#include "lib/base/string.h"

namespace shell {

// Each line begins with `indent` blanks and the low 32 bits of its offset, which counts up from `offset`.
Result<void> ShellCommandHexDump(UINTN indent, UINT64 offset, std::span<const UINT8> data);
// Appends the same lines to a text.
Result<void> ShellCommandHexDumpToString(String& text, UINTN indent, UINT64 offset, std::span<const UINT8> data);

}  // namespace shell
