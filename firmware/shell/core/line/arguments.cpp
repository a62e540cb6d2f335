#include "shell/core/line/arguments.h"

#include <utility>

#include "lib/base/text.h"
#include "shell/core/line/scanner.h"

namespace shell {

Result<ArgumentVector> ShellParamsSplitCommandLine(TextView line) {
  // Each word but the last has a blank behind it, which bounds their number and makes room for its terminator.
  size_t most_words = 1;
  bool has_quote_or_caret = false;
  for (const CHAR16 character : line) {
    most_words += character == u' ' ? 1 : 0;
    has_quote_or_caret |= character == kQuote || character == kEscape;
  }
  ArgumentVector arguments;
  arguments.block_.Reset(static_cast<CHAR16**>(PoolAlloc(most_words * sizeof(CHAR16*) + StrSize(line))));
  if (!arguments.block_) return Error(EFI_OUT_OF_RESOURCES);

  std::span room(reinterpret_cast<CHAR16*>(arguments.block_.Get() + most_words), line.size() + 1);
  const TextView trimmed = Trim(line);
  // Most lines have neither quotes nor carets, and their words are only cut apart at the blanks.
  if (!has_quote_or_caret) {
    CHAR16* copy = room.data();
    bool is_in_word = false;
    for (const CHAR16 character : trimmed) {
      if (character == u' ') {
        if (std::exchange(is_in_word, false)) *copy++ = 0;
        continue;
      }
      if (!std::exchange(is_in_word, true)) arguments.block_.Get()[arguments.count_++] = copy;
      *copy++ = character;
    }
    if (is_in_word) *copy = 0;
    return arguments;
  }
  for (WordScanner words(trimmed); !words.AtEnd();) {
    const size_t length = CopyWordText(room, TRY(words.Next()), Quotes::kStrip);
    room[length] = 0;
    arguments.block_.Get()[arguments.count_++] = room.data();
    room = room.subspan(length + 1);
  }
  return arguments;
}

}  // namespace shell
