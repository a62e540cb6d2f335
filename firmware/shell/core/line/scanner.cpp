#include "shell/core/line/scanner.h"

#include "lib/base/text.h"

namespace shell {
namespace {

// The partner of the quote at `open`, or the end of the text.
size_t FindClosingQuote(TextView text, size_t open) {
  for (size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == kQuote) return i;
    if (text[i] == kEscape) ++i;
  }
  return text.size();
}

// The first character from `start` on that is wanted and neither escaped nor quoted, or the end of the text. A quote
// without a partner hides nothing, and is offered like any other character.
size_t FindBare(TextView text, size_t start, auto is_wanted) {
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] == kEscape) {
      ++i;
    } else if (const size_t close = text[i] == kQuote ? FindClosingQuote(text, i) : text.size(); close < text.size()) {
      i = close;
    } else if (is_wanted(text[i])) {
      return i;
    }
  }
  return text.size();
}

}  // namespace

TextView CutComment(TextView line) {
  if (!HasAnyOf<u'#'>(line)) return line;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == u'#' && (i == 0 || line[i - 1] != kEscape)) return Left(line, i);
  }
  return line;
}

void DropCaretsBefore(String& line, CHAR16 character) {
  const TextView text = line;
  size_t kept = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool is_dropped = text[i] == kEscape && i + 1 < text.size() && text[i + 1] == character;
    if (!is_dropped) line.data()[kept++] = text[i];
  }
  line.Truncate(kept);
}

Result<TextView> WordScanner::Next() {
  const size_t start = position_;
  const size_t end = FindBare(line_, start, [](CHAR16 character) { return character == u' ' || character == kQuote; });
  if (end < line_.size() && line_[end] == kQuote) {
    position_ = line_.size();
    return Error(EFI_INVALID_PARAMETER);
  }
  position_ = end;
  SkipBlanks();
  return Mid(line_, start, end - start);
}

void WordScanner::SkipBlanks() {
  while (!AtEnd() && line_[position_] == u' ') ++position_;
}

size_t CopyWordText(std::span<CHAR16> buffer, TextView word, Quotes quotes) {
  ASSERT(buffer.size() >= word.size());
  size_t length = 0;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] == kQuote && quotes == Quotes::kStrip) continue;
    if (word[i] == kEscape) ++i;
    if (i < word.size()) buffer[length++] = word[i];
  }
  return length;
}

Result<String> WordText(TextView word, Quotes quotes) {
  String text = TRY(String::Copy(word));
  text.Truncate(CopyWordText(text, word, quotes));
  return text;
}

PipeSplit SplitAtPipe(TextView line) {
  // Most lines have no bar at all, which a plain search tells sooner than one that minds quotes and carets.
  if (!HasAnyOf<u'|'>(line)) return {.command = line};
  const size_t bar = FindBare(line, 0, [](CHAR16 character) { return character == u'|'; });
  const TextView tail = Mid(line, bar);
  const size_t length = tail == u"|a" || tail.starts_with(u"|a ") ? 2 : 1;
  return {.command = Left(line, bar), .bar = Left(tail, length), .rest = Mid(tail, length)};
}

}  // namespace shell
