// Sorts a command's words into flags, options with values, and positional words.
#pragma once

#include <optional>
#include <span>

#include "lib/base/result.h"
#include "lib/base/string.h"
#include "lib/base/vector.h"

enum SHELL_OPTION_KIND : UINT32 {
  OptionFlag = 0,
  OptionValue = 1,        // takes the next word
  OptionPosition = 2,     // in a table, like a flag
  OptionStart = 3,        // its value is glued on, as in "-ahs"
  OptionDoubleValue = 4,  // takes the next two words
  OptionMaxValue = 5,     // takes every word up to the next option
  OptionTimeValue = 6,    // takes the next word, which may be such as "-05:30" where numbers are allowed
};

struct SHELL_OPTION_ROW {
  TextView Name;  // with its leading character; matched without regard to case
  SHELL_OPTION_KIND Kind = OptionFlag;
};

// "-?" and "-b" belong to every table.
using OptionTable = std::span<const SHELL_OPTION_ROW>;

struct ParseSettings {
  bool auto_page_break = true;        // "-b" switches the shell's page break on
  bool always_allow_numbers = false;  // a word such as "-5" is no flag
};

// A parsed command line. It refers to the words that it was parsed from, and every view that it gives is terminated.
class ParsedOptions {
 public:
  // For a word that looks like a flag and is not in the table: EFI_VOLUME_CORRUPTED, and UnknownFlag names it. After
  // a failure the rest is empty.
  Result<void> Parse(OptionTable table, std::span<const CHAR16* const> words, ParseSettings settings = {});
  // Takes every word as a positional one, just as it is.
  Result<void> TakeWords(std::span<const CHAR16* const> words);

  TextView UnknownFlag() const { return unknown_flag_; }

  bool Has(TextView option) const { return Find(option) != nullptr; }
  // The option's words, joined by blanks; those of the last, if it was given twice. None when it got no word.
  std::optional<TextView> Value(TextView option) const;
  // In their order, so the command's name comes first. Of "^-x" the caret is dropped.
  std::span<const TextView> Positionals() const { return positionals_; }

 private:
  static constexpr UINT32 kOneWord = UINT32_MAX;

  // Kept in place, since most commands are given few options and a block for them would cost more than their words.
  struct SHELL_PARSED_OPTION {
    TextView Name;  // as typed
    SHELL_OPTION_KIND Kind;
    bool HasValue = false;
    TextView Word;             // the value, while it is one word
    UINT32 Joined = kOneWord;  // else its index in joined_
  };

  void Clear();
  Result<void> SortWords(OptionTable table, std::span<const CHAR16* const> words, bool always_allow_numbers);
  const SHELL_PARSED_OPTION* Find(TextView option) const;

  Result<void> AddValueWord(SHELL_PARSED_OPTION& option, TextView word);

  InlineVector<SHELL_PARSED_OPTION, 4> options_;
  Vector<String> joined_;  // the values of more than one word
  InlineVector<TextView, 8> positionals_;
  TextView unknown_flag_;
};

// Whether a parse by the table, with no numbers allowed, takes the word as a positional one just as it is.
bool ShellLibIsPositionalWord(OptionTable table, TextView word);

// The running command's words, its name first.
std::span<const CHAR16* const> CommandWords();

// Parses those. For whoever need not name an unknown flag.
Result<ParsedOptions> ShellLibParseCommandLine(OptionTable table, ParseSettings settings = {});
