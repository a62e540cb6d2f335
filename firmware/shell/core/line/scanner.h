// The lexical rules of a command line. Blanks separate words, and tabs don't. A caret makes the next character plain.
// Between a pair of double quotes, blanks and operators are plain too.
#pragma once

#include "lib/base/string.h"

namespace shell {

inline constexpr CHAR16 kEscape = u'^';
inline constexpr CHAR16 kQuote = u'"';

// The text before the first "#" that has no caret in front of it. Quotes do not protect one.
TextView CutComment(TextView line);

// Deletes the caret of each "^" that stands in front of `character`.
void DropCaretsBefore(String& line, CHAR16 character);

// Walks the words of a line, as they are written.
class WordScanner {
 public:
  explicit WordScanner(TextView line) : line_(line) { SkipBlanks(); }

  bool AtEnd() const { return position_ == line_.size(); }
  // Where the next word begins.
  size_t Position() const { return position_; }
  // Empty at the end. EFI_INVALID_PARAMETER for a word whose quote is never closed, which is then the last.
  Result<TextView> Next();

 private:
  void SkipBlanks();

  TextView line_;
  size_t position_ = 0;
};

enum class Quotes { kStrip, kKeep };

// What a word stands for: the word without its escaping carets, and perhaps without its quotes. The first writes it to
// a buffer that would hold the whole word, and gives its length.
size_t CopyWordText(std::span<CHAR16> buffer, TextView word, Quotes quotes);
Result<String> WordText(TextView word, Quotes quotes = Quotes::kStrip);

// The first command of a line, and what follows the bar behind it.
struct PipeSplit {
  TextView command;
  TextView bar;  // "|", "|a" for a pipe of ASCII, or empty when there is none
  TextView rest;
};
PipeSplit SplitAtPipe(TextView line);

inline bool ShellLineHasPipe(TextView line) { return !SplitAtPipe(line).bar.empty(); }

}  // namespace shell
