#include "shell/core/line/operators.h"

#include "lib/base/text.h"
#include "shell/core/line/scanner.h"

namespace shell {
namespace {

struct Operator {
  TextView text;
  RedirectionTarget RedirectedCommand::* stream;
  RedirectionTarget mode;
};

constexpr auto kInput = &RedirectedCommand::input;
constexpr auto kOutput = &RedirectedCommand::output;
constexpr auto kError = &RedirectedCommand::error;

using Kind = RedirectionTarget::Kind;
constexpr RedirectionTarget kFile = {.kind = Kind::kFile};
constexpr RedirectionTarget kFileEnd = {.kind = Kind::kFile, .appends = true};
constexpr RedirectionTarget kAsciiFile = {.kind = Kind::kFile, .encoding = TextEncoding::kAscii};
constexpr RedirectionTarget kAsciiFileEnd = {.kind = Kind::kFile, .appends = true, .encoding = TextEncoding::kAscii};
constexpr RedirectionTarget kVariable = {.kind = Kind::kVariable};
constexpr RedirectionTarget kVariableEnd = {.kind = Kind::kVariable, .appends = true};

// clang-format off
constexpr Operator kOperators[] = {
    {u"<", kInput, kFile},             {u"<a", kInput, kAsciiFile},         {u"<v", kInput, kVariable},
    {u">", kOutput, kFile},            {u">a", kOutput, kAsciiFile},        {u">v", kOutput, kVariable},
    {u"1>", kOutput, kFile},           {u"1>a", kOutput, kAsciiFile},       {u"1>v", kOutput, kVariable},
    {u">>", kOutput, kFileEnd},        {u">>a", kOutput, kAsciiFileEnd},    {u">>v", kOutput, kVariableEnd},
    {u"1>>", kOutput, kFileEnd},       {u"1>>a", kOutput, kAsciiFileEnd},   {u"1>>v", kOutput, kVariableEnd},
    {u"2>", kError, kFile},            {u"2>a", kError, kAsciiFile},        {u"2>v", kError, kVariable},
    {u"2>>", kError, kFileEnd},                                             {u"2>>v", kError, kVariableEnd},
};
// clang-format on

const Operator* FindOperator(TextView word) {
  for (const Operator& candidate : kOperators) {
    if (candidate.text == word) return &candidate;
  }
  return nullptr;
}

// Empty when the word names nothing.
TextView TargetName(TextView word, Kind kind) {
  if (FindOperator(word) != nullptr) return {};
  if (kind == Kind::kVariable && word.starts_with(u'%')) word = SplitOnce(Mid(word, 1), u'%').before;
  return word.starts_with(kQuote) ? SplitOnce(Mid(word, 1), kQuote).before : word;
}

}  // namespace

Result<RedirectedCommand> ParseRedirections(TextView line) {
  RedirectedCommand parsed = {.command = line};
  if (!HasAnyOf<u'>', u'<'>(line)) return parsed;

  UINT32 seen = 0;
  bool is_valid = true;
  WordScanner words(line);
  Ignore(words.Next());
  while (!words.AtEnd()) {
    const size_t position = words.Position();
    const Operator* found = FindOperator(words.Next().ValueOr({}));
    if (found == nullptr || words.AtEnd()) continue;

    const UINT32 bit = 1U << (found - kOperators);
    if ((seen & bit) != 0) return Error(EFI_NOT_FOUND);
    if (seen == 0) parsed.command = TrimRight(Left(line, position));
    seen |= bit;

    RedirectionTarget& target = parsed.*found->stream;
    const TextView name = TargetName(WordScanner(words).Next().ValueOr({}), found->mode.kind);
    if (target || name.empty()) is_valid = false;
    target = found->mode;
    target.name = name;
  }
  if (!is_valid) return Error(EFI_INVALID_PARAMETER);
  return parsed;
}

}  // namespace shell
