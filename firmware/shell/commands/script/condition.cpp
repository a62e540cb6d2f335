#include "shell/commands/script/condition.h"

#include "lib/base/text.h"
#include "lib/services/collation.h"
#include "lib/shell/files.h"
#include "lib/shell/numbers.h"
#include "shell/commands/script/flow.h"
#include "shell/commands/script/messages.h"

namespace shell::level1 {
namespace {

using Words = std::span<const TextView>;

enum END_TAG_TYPE { EndTagOr, EndTagAnd, EndTagThen, EndTagNone };

struct Switches {
  bool ignores_case = false;
  bool forces_text = false;
};

// An operator holds for some of the three ways in which its operands can compare.
struct IF_COMPARE_OPERATOR {
  TextView word;
  bool if_less;
  bool if_equal;
  bool if_greater;
  bool is_unsigned = false;
};
constexpr IF_COMPARE_OPERATOR kOperators[] = {
    {u"gt", false, false, true},       {u"lt", true, false, false},        {u"eq", false, true, false},
    {u"ne", true, false, true},        {u"ge", false, true, true},         {u"le", true, true, false},
    {u"==", false, true, false},       {u"ugt", false, false, true, true}, {u"ult", true, false, false, true},
    {u"uge", false, true, true, true}, {u"ule", true, true, false, true},
};

// The functions that make a status code of a number.
struct StatusFunction {
  TextView word;
  UINT64 top_bits;
};
constexpr StatusFunction kStatusFunctions[] = {
    {u"efierror", 0x8000'0000'0000'0000}, {u"pierror", 0xA000'0000'0000'0000}, {u"oemerror", 0xC000'0000'0000'0000}};

// A search that ran out of memory has not shown that the file is missing, and the script might go on to overwrite it.
Result<bool> WasFound(Result<void> search) {
  if (search.Status() == EFI_OUT_OF_RESOURCES) return Error(search.Status());
  return search.Ok();
}

Result<bool> IsInteger(TextView text) { return ShellLibIsNumber(text); }
Result<bool> Exists(TextView pattern) { return WasFound(ShellLibFileExists(pattern)); }
Result<bool> IsAvailable(TextView name) { return WasFound(ShellLibIsFileOnPath(name)); }

Result<bool> IfProfileListed(TextView name) {
  for (const TextView profile : Split(ShellLibGetEnv(u"profiles").value_or(u""), u';')) {
    if (!profile.empty() && profile == name) return true;
  }
  return false;
}

struct Predicate {
  TextView word;
  Result<bool> (*holds)(TextView argument);
  TextView shown_as;
};
constexpr Predicate kPredicates[] = {
    {u"isint", IsInteger, u"isint"},           {u"exists", Exists, u"exist(s)"},
    {u"exist", Exists, u"exist(s)"},           {u"available", IsAvailable, u"available"},
    {u"profile", IfProfileListed, u"profile"},
};

template <typename Row, size_t kCount>
const Row* FindRow(const Row (&table)[kCount], TextView word) {
  for (const Row& row : table) {
    if (EqualsNoCase(row.word, word)) return &row;
  }
  return nullptr;
}

Error SyntaxError(Invocation& call, TextView where) {
  return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kSyntaxAfterAnalyzing, where);
}

// A word as it is, or else what a status function makes of it, in `storage`. Either way it is terminated.
Result<TextView> Operand(Invocation& call, TextView word, String& storage) {
  const auto [name, rest, is_call] = SplitOnce(word, u'(');
  const StatusFunction* function = is_call ? FindRow(kStatusFunctions, TrimRight(name)) : nullptr;
  if (function == nullptr) return word;
  const auto [argument, ignored, is_closed] = SplitOnce(rest, u')');
  const Result<UINT64> number = ShellLibTextToUint64(Trim(argument));
  if (!is_closed || !number) return SyntaxError(call, function->word);
  storage = TRY(Format(u"0x%Lx", *number | function->top_bits));
  return storage.View();
}

INTN Order(TextView left, TextView right, bool is_unsigned, Switches switches) {
  const Result<INT64> first = ShellLibTextToInt64(left);
  const Result<INT64> second = ShellLibTextToInt64(right);
  if (switches.forces_text || !first || !second) {
    return switches.ignores_case ? CompareStringsNoCase(left.data(), right.data()) : CompareStringsExact(left, right);
  }
  if (*first == *second) return 0;
  return (is_unsigned ? static_cast<UINT64>(*first) < static_cast<UINT64>(*second) : *first < *second) ? -1 : 1;
}

Result<bool> IfCompareOperands(Invocation& call, Words words, Switches switches) {
  if (words.size() < 3) return SyntaxError(call, words[0]);
  if (words.size() > 3) return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kSyntaxAfter, words[2]);
  String storage[2];
  const TextView left = TRY(Operand(call, words[0], storage[0]));
  const IF_COMPARE_OPERATOR* comparison = FindRow(kOperators, words[1]);
  if (comparison == nullptr) return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kNoBinaryOperator, words[1]);
  const INTN order = Order(left, TRY(Operand(call, words[2], storage[1])), comparison->is_unsigned, switches);
  if (order == 0) return comparison->if_equal;
  return order < 0 ? comparison->if_less : comparison->if_greater;
}

Result<bool> Test(Invocation& call, Words words, Switches switches) {
  const auto [name, rest, is_call] = SplitOnce(words[0], u'(');
  const Predicate* predicate = FindRow(kPredicates, TrimRight(name));
  // Before an operator, a function's bare name is a text like any other.
  if (predicate == nullptr || (!is_call && words.size() == 3)) return IfCompareOperands(call, words, switches);
  if (rest.ends_with(u')')) return predicate->holds(TrimLeft(Left(rest, rest.size() - 1)));
  if (predicate->holds == Exists && !is_call && words.size() == 2) return Exists(words[1]);
  return SyntaxError(call, predicate->shown_as);
}

// `end` is the word behind the statement.
Result<bool> IfEvaluateStatement(Invocation& call, Words words, TextView end, Switches switches) {
  const bool is_negated = !words.empty() && EqualsNoCase(words[0], TextView(u"not"));
  if (is_negated) words = words.subspan(1);
  if (words.empty()) return SyntaxError(call, end);
  return TRY(Test(call, words, switches)) != is_negated;
}

END_TAG_TYPE TagOf(TextView word) {
  // Views, whose lengths are known, since every word of the line is compared.
  static constexpr TextView kOr = u"or", kAnd = u"and", kThen = u"then";
  if (EqualsNoCase(word, kOr)) return EndTagOr;
  if (EqualsNoCase(word, kAnd)) return EndTagAnd;
  return EqualsNoCase(word, kThen) ? EndTagThen : EndTagNone;
}

size_t IfFindStatementEnd(Words words) {
  size_t length = 0;
  while (length < words.size() && TagOf(words[length]) == EndTagNone) ++length;
  return length;
}

Switches TakeSwitches(Words& words) {
  Switches switches;
  for (; !words.empty(); words = words.subspan(1)) {
    if (EqualsNoCase(words[0], u"/i")) {
      switches.ignores_case = true;
    } else if (EqualsNoCase(words[0], u"/s")) {
      switches.forces_text = true;
    } else {
      break;
    }
  }
  return switches;
}

}  // namespace

Result<bool> EvaluateCondition(Invocation& call) {
  Words words = call.Arguments();
  const Switches switches = TakeSwitches(words);
  bool holds = false;
  for (END_TAG_TYPE joiner = EndTagNone; joiner != EndTagThen;) {
    const size_t length = IfFindStatementEnd(words);
    if (length == words.size()) return NoMatching(call, SHELL_INVALID_PARAMETER, u"Then", u"If");
    const bool is_decided = joiner == (holds ? EndTagOr : EndTagAnd);
    if (!is_decided) holds = TRY(IfEvaluateStatement(call, words.first(length), words[length], switches));
    joiner = TagOf(words[length]);
    words = words.subspan(length + 1);
  }
  if (!words.empty()) return call.Fail(SHELL_INVALID_PARAMETER, msg::kTextAfterThen);
  return holds;
}

}  // namespace shell::level1
