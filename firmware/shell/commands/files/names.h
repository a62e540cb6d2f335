// What several commands of the set do with the names and words that they are given.
#pragma once

#include <optional>

#include "lib/shell/text.h"

namespace shell::level2 {

// A pattern as a listing's heading shows it: with its mapping, normalised, and without the stars at its end, so that
// "boot\*" is such as "FS0:\efi\boot\". EFI_NO_MAPPING when it takes a current directory and there is none.
Result<String> Level2MakeFullPath(TextView path);

// Where the first `count` characters differ by more than case, if they do. A text goes on in NULs.
std::optional<size_t> Level2FirstCaseMismatch(TextView source, TextView target, size_t count);

inline Result<String> Level2StripQuotesCopy(TextView text) { return ShellLibStripQuotesCopy(text); }

}  // namespace shell::level2
