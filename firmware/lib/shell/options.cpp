#include "lib/shell/options.h"

#include "lib/base/text.h"
#include "lib/shell/binding.h"
#include "lib/shell/numbers.h"

namespace {

constexpr TextView kHelpFlag = u"-?";
constexpr TextView kPageBreakFlag = u"-b";

// A sign that has no other case, so a name that begins with one matches only words that begin with it.
bool IsSign(CHAR16 character) { return character == u'-' || character == u'+' || character == u'/'; }

std::optional<SHELL_OPTION_KIND> ShellLibFindOption(TextView word, OptionTable table) {
  if (word == kHelpFlag || word == kPageBreakFlag) return OptionFlag;
  for (const SHELL_OPTION_ROW& row : table) {
    // Most words are no option, and are told apart by their first character.
    if (!row.Name.empty() && IsSign(row.Name[0]) && (word.empty() || word[0] != row.Name[0])) continue;
    if (row.Kind == OptionStart ? StartsWithNoCase(word, row.Name) : EqualsNoCase(word, row.Name)) return row.Kind;
  }
  return std::nullopt;
}

bool ShellLibIsOptionWord(TextView word, bool always_allow_numbers, bool time_numbers) {
  if (!word.starts_with(u'-') && !word.starts_with(u'+')) return word.starts_with(u'/');
  return !always_allow_numbers || !ShellLibIsNumberText(Mid(word, 1), false, false, time_numbers);
}

size_t WordsWanted(SHELL_OPTION_KIND kind) {
  switch (kind) {
    case OptionValue:
    case OptionTimeValue: return 1;
    case OptionDoubleValue: return 2;
    case OptionMaxValue: return SIZE_MAX;
    default: return 0;
  }
}

TextView WithoutEscape(TextView word) {
  return word.starts_with(u'^') && ShellLibIsOptionWord(Mid(word, 1), false, false) ? Mid(word, 1) : word;
}

}  // namespace

Result<void> ParsedOptions::Parse(OptionTable table, std::span<const CHAR16* const> words, ParseSettings settings) {
  Clear();
  if (const Result<void> sorted = SortWords(table, words, settings.always_allow_numbers); !sorted) {
    options_.Clear();
    joined_.Clear();
    positionals_.Clear();
    return sorted;
  }
  if (settings.auto_page_break && Has(kPageBreakFlag)) ShellLibSetPageBreak(true);
  return {};
}

// In place: a fresh instance, built and moved in, would cost a command more than its words do.
void ParsedOptions::Clear() {
  options_.Clear();
  joined_.Clear();
  positionals_.Clear();
  unknown_flag_ = {};
}

Result<void> ParsedOptions::SortWords(OptionTable table, std::span<const CHAR16* const> words,
                                      bool always_allow_numbers) {
  TRY(positionals_.Reserve(words.size()));
  size_t words_wanted = 0;  // by the latest option
  for (const CHAR16* text : words) {
    if (text == nullptr) continue;
    const TextView word(text, StrLen(text));
    const bool wants_time = words_wanted > 0 && options_.back().Kind == OptionTimeValue;
    if (const std::optional<SHELL_OPTION_KIND> kind = ShellLibFindOption(word, table)) {
      TRY(options_.Append({.Name = word, .Kind = *kind}));
      words_wanted = WordsWanted(*kind);
    } else if (ShellLibIsOptionWord(word, always_allow_numbers, wants_time)) {
      unknown_flag_ = word;
      return Error(EFI_VOLUME_CORRUPTED);
    } else if (words_wanted > 0) {
      TRY(AddValueWord(options_.back(), word));
      --words_wanted;
    } else {
      TRY(positionals_.Append(WithoutEscape(word)));
    }
  }
  return {};
}

Result<void> ParsedOptions::AddValueWord(SHELL_PARSED_OPTION& option, TextView word) {
  if (!std::exchange(option.HasValue, true)) {
    option.Word = word;
    return {};
  }
  if (option.Joined == kOneWord) {
    TRY(joined_.Append(TRY(String::Copy(option.Word))));
    option.Joined = static_cast<UINT32>(joined_.size() - 1);
  }
  String& value = joined_[option.Joined];
  TRY(value.Append(u' '));
  return value.Append(word);
}

Result<void> ParsedOptions::TakeWords(std::span<const CHAR16* const> words) {
  Clear();
  TRY(positionals_.Reserve(words.size()));
  for (const CHAR16* word : words) {
    if (word != nullptr) TRY(positionals_.Append(TextView(word, StrLen(word))));
  }
  return {};
}

const ParsedOptions::SHELL_PARSED_OPTION* ParsedOptions::Find(TextView option) const {
  for (size_t i = options_.size(); i-- > 0;) {
    const SHELL_PARSED_OPTION& item = options_[i];
    if (item.Kind == OptionStart ? StartsWithNoCase(item.Name, option) : EqualsNoCase(item.Name, option)) return &item;
  }
  return nullptr;
}

std::optional<TextView> ParsedOptions::Value(TextView option) const {
  const SHELL_PARSED_OPTION* item = Find(option);
  if (item != nullptr && item->Kind == OptionStart) return Mid(item->Name, option.size());
  if (item == nullptr || !item->HasValue) return std::nullopt;
  return item->Joined == kOneWord ? item->Word : joined_[item->Joined].View();
}

bool ShellLibIsPositionalWord(OptionTable table, TextView word) {
  return !ShellLibFindOption(word, table) && !ShellLibIsOptionWord(word, false, false) &&
         WithoutEscape(word).size() == word.size();
}

std::span<const CHAR16* const> CommandWords() {
  ASSERT(gShellLibParameters != nullptr);
  return {gShellLibParameters->Argv, gShellLibParameters->Argc};
}

Result<ParsedOptions> ShellLibParseCommandLine(OptionTable table, ParseSettings settings) {
  ParsedOptions options;
  TRY(options.Parse(table, CommandWords(), settings));
  return options;
}
