#include "shell/core/line/arguments.h"

#include "lib/base/text.h"
#include "shell/core/line/scanner.h"

namespace shell {

Result<ArgumentVector> ShellParamsSplitCommandLine(TextView line) {
  // Each word but the last has a blank behind it, which bounds their number and makes room for its terminator.
  const CharacterCensus census = CountAndFlag<u' ', kQuote, kEscape>(line);
  const size_t most_words = 1 + census.count;
  const bool has_quote_or_caret = census.has_flagged;
  ArgumentVector arguments;
  arguments.block_.Reset(static_cast<CHAR16**>(PoolAlloc(most_words * sizeof(CHAR16*) + StrSize(line))));
  if (!arguments.block_) return Error(EFI_OUT_OF_RESOURCES);

  std::span room(reinterpret_cast<CHAR16*>(arguments.block_.Get() + most_words), line.size() + 1);
  const TextView trimmed = Trim(line);
  // Most lines have neither quotes nor carets, and their words are only cut apart at the blanks.
  if (!has_quote_or_caret) {
    CHAR16* copy = room.data();
    for (size_t start = 0; start < trimmed.size();) {
      const size_t end = CopyUntil<u' '>(trimmed, start, copy);
      if (end > start) {
        arguments.block_.Get()[arguments.count_++] = copy;
        copy += end - start;
        *copy++ = 0;
      }
      start = end + 1;
    }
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
