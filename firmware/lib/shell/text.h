// The shell's own ways with text: quotes and carets.
#pragma once

#include "lib/base/result.h"
#include "lib/base/string.h"

// For the firmware: the characters of a view that is known to be terminated, as a command's arguments are.
inline const CHAR16* CStrOf(TextView terminated) {
  const CHAR16* characters = terminated.begin();
  ASSERT(characters[terminated.size()] == 0);
  return characters;
}

// A copy without double quotes, but that the second of two adjacent ones stays.
Result<String> ShellLibStripQuotesCopy(TextView text);

// Replaces each `find`, with `skip_pre_caret` not those behind a '^'. With `quote_if_blank`, a replacement that holds a
// blank is put between double quotes. EFI_INVALID_PARAMETER when `source` or `find` is empty.
Result<String> ShellLibReplaceText(TextView source, TextView find, TextView replacement, bool skip_pre_caret = false,
                                   bool quote_if_blank = false);
