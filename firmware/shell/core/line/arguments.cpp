#include "shell/core/line/arguments.h"

#include "lib/base/text.h"
#include "shell/core/line/scanner.h"

namespace shell {

Result<ArgumentVector> ShellParamsSplitCommandLine(TextView line) {
  ArgumentVector arguments;
  TRY(ShellParamsSplitCommandLineInto(arguments, line));
  return arguments;
}

Result<void> ShellParamsSplitCommandLineInto(ArgumentVector& arguments, TextView line) {
  // Each word but the last has a blank behind it, which bounds their number and makes room for its terminator.
  const CharacterCensus census = CountAndFlag<u' ', kQuote, kEscape>(line);
  const size_t most_words = 1 + census.count;
  const bool has_quote_or_caret = census.has_flagged;
  const size_t block_size = most_words * sizeof(CHAR16*) + StrSize(line);
  arguments.count_ = 0;
  if (!arguments.block_ || arguments.block_size_ < block_size) {
    arguments.block_size_ = 0;
    arguments.block_.Reset(static_cast<CHAR16**>(PoolAlloc(block_size)));
    if (!arguments.block_) return Error(EFI_OUT_OF_RESOURCES);
    arguments.block_size_ = block_size;
  }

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
    return {};
  }
  for (WordScanner words(trimmed); !words.AtEnd();) {
    const auto word = words.Next();
    if (!word) {
      arguments.count_ = 0;
      return word.Status();
    }
    const size_t length = CopyWordText(room, *word, Quotes::kStrip);
    room[length] = 0;
    arguments.block_.Get()[arguments.count_++] = room.data();
    room = room.subspan(length + 1);
  }
  return {};
}

}  // namespace shell
