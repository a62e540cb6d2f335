// What a command is: a descriptor, and a function that does the work. RunCommand does the rest: it binds the library,
// parses the words, counts the arguments and refuses a wrong command line in the words of the command's set.
//
//   constexpr SHELL_OPTION_ROW kOptions[] = {{u"-q"}, {u"-n", OptionValue}};
//
//   Result<void> PeekCommandMain(Invocation& call) {
//     const Result<ShellFile> file = ShellLibOpenFileByName(call.Argument(0));
//     if (!file) return call.Fail(SHELL_NOT_FOUND, msg::kFileNotFound, call.Argument(0));
//     if (!call.Has(u"-q")) call.Print(msg::kFileSize, TRY(ShellLibGetFileSize(*file)));
//     return {};
//   }
//
//   extern constexpr Command kPeek = {
//       .name = u"peek", .run = PeekCommandMain, .help = msg::kPeekHelp, .options = kOptions, .arguments = Exactly(1)};
//
// Beside that file goes peek.help, and into the set's table the line SHELL_COMMAND(kPeek).
#pragma once

#include "lib/shell/binding.h"
#include "lib/shell/options.h"
#include "lib/shell/print.h"
#include "lib/shell/prompt.h"

class Invocation;

// How many positional words may follow the command's name.
struct ArgumentCount {
  size_t least = 0;
  size_t most = SIZE_MAX;
};
constexpr ArgumentCount Exactly(size_t count) { return {count, count}; }
constexpr ArgumentCount AtLeast(size_t count) { return {count, SIZE_MAX}; }
constexpr ArgumentCount AtMost(size_t count) { return {0, count}; }
constexpr ArgumentCount Between(size_t least, size_t most) { return {least, most}; }

enum class CommandSyntax {
  kOptions,
  kOptionsAndNumbers,  // a word such as "-5" is an argument
  kWords,              // nothing is parsed: every word is an argument
};

struct Command {
  TextView name;  // a literal, in lower case
  // The command's status is that of the failure, without the error bit. A failure is not announced unless the command
  // does so itself, as with Invocation::Fail; only running out of memory is.
  Result<void> (*run)(Invocation& call);
  EFI_STRING_ID help = 0;
  OptionTable options = {};
  ArgumentCount arguments = {};
  CommandSyntax syntax = CommandSyntax::kOptions;
  bool affects_last_error = true;
  // For a command that only scripts may use: the name under which it refuses to run elsewhere.
  TextView script_only = {};
  // For a command that a script runs often: given the words behind its name, each terminated, of a line that holds no
  // quote, caret, bar, redirection or help flag, it does what `run` would do with them, or gives false, having done
  // nothing, when they must be parsed.
  Result<bool> (*run_plain)(Invocation& call, std::span<const TextView> words) = nullptr;
};

// A row of a set's table, which needs no declaration beside it. The table stands in the namespace of its commands.
#define SHELL_COMMAND(descriptor)    \
  [] {                               \
    extern const Command descriptor; \
    return &(descriptor);            \
  }()

// A set's own wording of the common complaints. Each takes the command's name first. One that is 0 is not printed.
struct UsageMessages {
  EFI_STRING_ID unknown_flag = 0;  // and the word
  EFI_STRING_ID too_few = 0;
  EFI_STRING_ID too_many = 0;
  EFI_STRING_ID missing_value = 0;     // and the flag
  EFI_STRING_ID invalid_argument = 0;  // and the word
  EFI_STRING_ID out_of_memory = 0;
  EFI_STRING_ID script_only = 0;
};

struct CommandAlias {
  TextView command;  // a literal, as is the alias
  TextView alias;
};

// Commands that share a string package.
struct CommandSet {
  EFI_GUID package_list;
  const std::span<const UINT8>* packages;  // &msg::kPackages
  EFI_HII_HANDLE* strings;                 // holds their handle while they are installed
  TextView man_file = {};                  // a literal: the base name of the set's help file
  TextView profile = {};
  UINT8 profile_bit = 0;     // its bit of the shell's profile mask, which a build may clear; 0 for none
  UINT32 support_level = 0;  // the lowest that has the set
  UsageMessages usage = {};
  std::span<const Command* const> commands = {};
  std::span<const CommandAlias> aliases = {};
};

// One run of a command: its parsed words and its voice. Every view that it gives is terminated.
class Invocation {
 public:
  Invocation(const CommandSet& set, const Command& command) : set_(set), command_(command) {}

  // As registered, whatever alias was typed.
  TextView Name() const { return command_.name; }

  // The positional words behind the name.
  std::span<const TextView> Arguments() const;
  // Empty where there is none.
  TextView Argument(size_t index) const { return index < Arguments().size() ? Arguments()[index] : u""; }

  bool Has(TextView option) const { return options_.Has(option); }
  // None for an option that is absent, or got no word.
  std::optional<TextView> Value(TextView option) const { return options_.Value(option); }
  // None for an option that is absent. One without its word is a failure, which has been announced.
  Result<std::optional<TextView>> CheckedValue(TextView option);
  // A word as ShellLibTextToUint64 reads it. A failure has been announced as an invalid argument.
  Result<UINT64> Number(TextView word, bool force_hex = false);

  // Parses the words anew, for a command of more than one table. An unknown flag has been announced.
  Result<void> Parse(OptionTable table, CommandSyntax syntax = CommandSyntax::kOptions);

  HiiText Text(EFI_STRING_ID id, AsciiView language = {}) const { return {*set_.strings, id, language}; }

  // Prints a message of the set with just these arguments.
  EFI_STATUS Print(EFI_STRING_ID id, const auto&... arguments) const {
    return ShellLibPrintWorker(kAtCursor, Text(id), PACK(arguments));
  }
  EFI_STATUS PrintAt(CursorPlace place, EFI_STRING_ID id, const auto&... arguments) const {
    return ShellLibPrintWorker(place, Text(id), PACK(arguments));
  }

  // Prints a message whose first argument is the command's name, which is supplied.
  void Complain(EFI_STRING_ID id, const auto&... arguments) { Announce(id, command_.name, arguments...); }

  // Complains, and gives the failure to return. The status is a SHELL_STATUS or an EFI_STATUS.
  Error Fail(EFI_STATUS status, EFI_STRING_ID id, const auto&... arguments) {
    return FailPlain(status, id, command_.name, arguments...);
  }
  // The same for a message that does not begin with the command's name, or spells it otherwise.
  Error FailPlain(EFI_STATUS status, EFI_STRING_ID id, const auto&... arguments) {
    Announce(id, arguments...);
    return Error(status | EFI_ERROR_BIT);
  }

  Error TooFewArguments() { return Fail(SHELL_INVALID_PARAMETER, set_.usage.too_few); }
  Error TooManyArguments() { return Fail(SHELL_INVALID_PARAMETER, set_.usage.too_many); }
  Error MissingValue(TextView option) { return Fail(SHELL_INVALID_PARAMETER, set_.usage.missing_value, option); }
  Error InvalidArgument(TextView word) { return Fail(SHELL_INVALID_PARAMETER, set_.usage.invalid_argument, word); }

  Result<SHELL_PROMPT_ANSWER> Ask(SHELL_PROMPT_KIND kind, EFI_STRING_ID question) const {
    return ShellLibPromptUserHii(kind, Text(question));
  }

 private:
  friend SHELL_STATUS RunCommand(const CommandSet& set, const Command& command);
  friend std::optional<SHELL_STATUS> RunPlainCommand(const CommandSet& set, const Command& command,
                                                     std::span<const TextView> words);

  Result<void> CheckAndRun();
  // The status of a run that ended so; one that ran out of memory without a word says so.
  SHELL_STATUS Ended(EFI_STATUS status);

  void Announce(EFI_STRING_ID id, const auto&... arguments) {
    has_complained_ = true;
    if (id != 0) Print(id, arguments...);
  }

  const CommandSet& set_;
  const Command& command_;
  ParsedOptions options_;
  bool has_complained_ = false;
};

// The outcome of a command that goes on to its next item when one fails.
class FirstFailure {
 public:
  // Fails only for what must end the command: a break or a "Cancel", or running out of memory.
  Result<void> Note(Result<void> step) {
    if (first_) first_ = step;
    return step.Status() == EFI_ABORTED || step.Status() == EFI_OUT_OF_RESOURCES ? step : Result<void>();
  }
  Result<void> Get() const { return first_; }

 private:
  Result<void> first_;
};

// Runs a command on the words of the shell parameters protocol of this image.
SHELL_STATUS RunCommand(const CommandSet& set, const Command& command);
// The same, through its run_plain, on the words behind its name of a line as that describes; nothing when the command
// has none, the library is not bound, or the words must be parsed.
std::optional<SHELL_STATUS> RunPlainCommand(const CommandSet& set, const Command& command,
                                            std::span<const TextView> words);

// The same for the handler of a dynamic command: this image bears the caller's two protocols for as long as it runs.
SHELL_STATUS RunDynamicCommand(const CommandSet& set, const Command& command, EFI_SHELL_PARAMETERS_PROTOCOL& parameters,
                               EFI_SHELL_PROTOCOL& shell);

// Adds the set's string package to the HII database under this image's handle; EFI_DEVICE_ERROR when that fails.
Result<void> InstallCommandStrings(const CommandSet& set);
// Does nothing unless it is installed.
void UninstallCommandStrings(const CommandSet& set);
