#include "shell/core/startup/options.h"

#include "lib/services/protocol.h"
#include "lib/shell/numbers.h"
#include "shell/core/line/scanner.h"
#include "shell/core/state/print.h"
#include "shell/core/state/text_variable.h"
#include "shell/core/state/variables.h"
#include "uefi/loaded_image.h"

namespace shell {
namespace {

constexpr UINTN kDefaultDelay = 5;

struct OptionWord {
  TextView word;
  StartupOption option;
};

constexpr OptionWord kOptionWords[] = {
    {u"-startup", StartupOption::kStartup},
    {u"-nostartup", StartupOption::kNoStartup},
    {u"-noconsoleout", StartupOption::kNoConsoleOut},
    {u"-noconsolein", StartupOption::kNoConsoleIn},
    {u"-nointerrupt", StartupOption::kNoInterrupt},
    {u"-nomap", StartupOption::kNoMap},
    {u"-noversion", StartupOption::kNoVersion},
    {u"-delay", StartupOption::kDelay},
    {u"-_exit", StartupOption::kExit},
    {u"-nonest", StartupOption::kNoNest},
};

Error RefuseWord(TextView word) {
  PrintMessage(msg::kIncorrectArgument, word);
  return Error(EFI_INVALID_PARAMETER);
}

Result<StartupOption> OptionOf(TextView word) {
  for (const OptionWord& known : kOptionWords) {
    if (EqualsNoCase(word, known.word)) return known.option;
  }
  return RefuseWord(word);
}

bool AreQuotesClosed(TextView line) {
  for (WordScanner words(line); !words.AtEnd();) {
    if (!words.Next()) return false;
  }
  return true;
}

// A word that is no number is left where it is.
Result<void> TakeDelay(WordScanner& words, StartupSettings& settings) {
  WordScanner ahead = words;
  const String word = TRY(WordText(TRY(ahead.Next())));
  if (const Result<UINT64> seconds = ShellLibTextToUint64(Mid(word, word.View().starts_with(u':') ? 1 : 0))) {
    settings.Delay = *seconds;
    words = ahead;
  }
  return {};
}

// These words are run as a line, so they stay as they are written.
Result<void> TakeFile(TextView file, WordScanner& words, StartupSettings& settings) {
  settings.Set(StartupOption::kNoStartup);
  TRY(settings.FileName.Assign(file));
  while (!words.AtEnd()) TRY(StrAppendFormat(settings.FileOptions, u" %s", TRY(words.Next())));
  return {};
}

}  // namespace

Result<StartupLine> ReadStartupLine() {
  const EFI_LOADED_IMAGE_PROTOCOL* image = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(gImageHandle));
  const size_t size = image->LoadOptions != nullptr ? image->LoadOptionsSize : 0;
  String load_options = TRY(StringFromBytes(BytesAt(image->LoadOptions, size)));
  if (!load_options.empty()) return StartupLine{std::move(load_options)};

  Result<TextVariable> stored = ReadTextVariable(u"ShellOpt", SHELL_VARIABLE_VENDOR_GUID);
  if (stored.Status() == EFI_NOT_FOUND) return StartupLine();
  return StartupLine{TRY(stored).text, true};
}

Result<StartupSettings> ShellParseStartupOptions(const StartupLine& line) {
  StartupSettings settings = {.Delay = kDefaultDelay};
  if (!AreQuotesClosed(line.text)) {
    const Error refusal = RefuseWord(line.text);
    // The variable can only be mended from a shell that starts.
    if (line.is_stored) return settings;
    return refusal;
  }

  for (WordScanner words(Trim(line.text)); !words.AtEnd();) {
    const bool is_first = words.Position() == 0;
    const TextView written = TRY(words.Next());
    const String word = TRY(WordText(written));
    if (word.View().starts_with(u'-')) {
      const StartupOption option = TRY(OptionOf(word));
      settings.Set(option);
      if (option == StartupOption::kDelay) TRY(TakeDelay(words, settings));
    } else if (!is_first) {
      TRY(TakeFile(written, words, settings));
    }
  }
  if (settings.Has(StartupOption::kNoInterrupt)) settings.Delay = 0;
  return settings;
}

}  // namespace shell
