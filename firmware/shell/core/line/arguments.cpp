#include "shell/core/line/arguments.h"

#include "lib/base/text.h"
#include "shell/core/line/scanner.h"

namespace shell {

Result<ArgumentVector> ArgumentVector::Split(TextView line) {
  constexpr size_t kUsualCount = 8;
  ArgumentVector arguments;
  // A terminator takes the place of a blank, so the words fit and never move.
  TRY(arguments.words_.Reserve(line.size() + 1));
  for (WordScanner words(Trim(line)); !words.AtEnd();) {
    const size_t start = arguments.words_.size();
    TRY(AppendWordText(arguments.words_, TRY(words.Next()), Quotes::kStrip));
    TRY(arguments.words_.Append(u'\0'));
    TRY(arguments.pointers_.Reserve(kUsualCount));
    TRY(arguments.pointers_.Append(arguments.words_.data() + start));
  }
  return arguments;
}

}  // namespace shell
