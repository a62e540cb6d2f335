#include "lib/shell/prompt.h"

#include "lib/base/scope.h"
#include "lib/base/text.h"
#include "lib/hii/strings.h"
#include "lib/services/event.h"
#include "lib/shell/binding.h"

namespace {

constexpr CHAR16 kEnter = u'\r';

Result<CHAR16> ReadKey(bool echoes) {
  TRY(WaitForAny({gST->ConIn->WaitForKey}));
  EFI_INPUT_KEY key = {};
  TRY(gST->ConIn->ReadKeyStroke(gST->ConIn, &key));
  if (echoes) ShellLibPrint(u"%c", key.UnicodeChar);
  return key.UnicodeChar;
}

Result<CHAR16> ReadKeyUnlessBreak(bool echoes) {
  if (ShellLibIsBreakRequested()) return Error(EFI_ABORTED);
  const CHAR16 key = TRY(ReadKey(echoes));
  // A break that came during the wait must not let the key behind it count as consent.
  if (ShellLibIsBreakRequested()) return Error(EFI_ABORTED);
  return key;
}

SHELL_PROMPT_ANSWER AnswerOf(SHELL_PROMPT_KIND kind, CHAR16 key) {
  if (kind == PromptAnyKeyContinue) return PromptAnswerContinue;
  if (kind == PromptEnterToContinue) return key == kEnter ? PromptAnswerContinue : PromptAnswerNone;
  const CHAR16 letter = CharUpcase(key);
  if (kind == PromptQuitContinue) return letter == u'Q' ? PromptAnswerQuit : PromptAnswerContinue;
  if (letter == u'Y') return PromptAnswerYes;
  if (letter == u'N') return PromptAnswerNo;
  if (letter == u'C' && kind != PromptYesNo) return PromptAnswerCancel;
  if (letter == u'A' && kind == PromptYesNoAllCancel) return PromptAnswerAll;
  return PromptAnswerNone;
}

// Prints the question now, and ends its line with the scope.
auto Ask(TextView prompt) {
  ShellLibPrint(u"%s", prompt);
  return ScopeGuard([] { ShellLibPrint(u"\r\n"); });
}

}  // namespace

Result<SHELL_PROMPT_ANSWER> ShellLibPromptUser(SHELL_PROMPT_KIND kind, TextView prompt) {
  const auto line = Ask(prompt);
  const bool echoes = kind != PromptAnyKeyContinue;
  SHELL_PROMPT_ANSWER answer = PromptAnswerNone;
  while (answer == PromptAnswerNone) {
    answer = AnswerOf(kind, TRY(kind == PromptQuitContinue ? ReadKey(echoes) : ReadKeyUnlessBreak(echoes)));
  }
  return answer;
}

Result<SHELL_PROMPT_ANSWER> ShellLibPromptUserHii(SHELL_PROMPT_KIND kind, const HiiText& prompt) {
  const String text = TRY(HiiStringGet(prompt.handle, prompt.id, prompt.language));
  return ShellLibPromptUser(kind, text);
}

Result<String> PromptFreeForm(TextView prompt) {
  const auto line = Ask(prompt);
  String text;
  while (true) {
    const CHAR16 key = TRY(ReadKeyUnlessBreak(/*echoes=*/true));
    if (key == kEnter) return text;
    if (key != 0) TRY(text.Append(key));
  }
}
