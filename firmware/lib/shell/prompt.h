// Questions to the operator. Each prints its text, reads keys from the console, echoes them and ends the line. A break
// is EFI_ABORTED, and a key that cannot be read ends the question with that status.
#pragma once

#include "lib/shell/print.h"

// Letters count in either case.
enum SHELL_PROMPT_KIND : UINT32 {
  PromptYesNo = 0,
  PromptYesNoCancel = 1,
  PromptQuitContinue = 3,  // Q, or any other key; never looks for a break
  PromptYesNoAllCancel = 4,
  PromptEnterToContinue = 5,
  PromptAnyKeyContinue = 6,  // without an echo
};

enum SHELL_PROMPT_ANSWER : UINT32 {
  PromptAnswerYes = 0,
  PromptAnswerNo = 1,
  PromptAnswerCancel = 2,
  PromptAnswerQuit = 3,
  PromptAnswerContinue = 4,
  PromptAnswerAll = 5,
  PromptAnswerNone = 6,  // no question has been answered yet
};

Result<SHELL_PROMPT_ANSWER> ShellLibPromptUser(SHELL_PROMPT_KIND kind, TextView prompt = {});
Result<SHELL_PROMPT_ANSWER> ShellLibPromptUserHii(SHELL_PROMPT_KIND kind, const HiiText& prompt);

// Every character typed before Enter. There is no editing.
Result<String> PromptFreeForm(TextView prompt = {});
