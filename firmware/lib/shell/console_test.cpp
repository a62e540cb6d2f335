// Printing, questions and breaks.
#include <gtest/gtest.h>

#include "lib/shell/command.h"
#include "tests/support/fake_shell.h"
#include "tests/support/firmware.h"

namespace {

// Runs the library's printing, prompts and break handling against a fake shell, which takes typed
// keys from `keys` and gathers what is written in `output`, with colour and cursor changes as
// visible marks such as <1F> and <@2>. TakeOutput empties that text, so a later check in the same
// test sees only what came after it.
class ConsoleTest : public testing::Test, protected FakeShell {
 protected:
  std::u16string TakeOutput() { return std::exchange(output, {}); }

  BreakScope command_;
};

TEST_F(ConsoleTest, EscapesColourTheFormatAndTheArguments) {
  ShellLibPrint(u"%Hname%N: %s%E%d%V", u"x%By", 5);
  EXPECT_EQ(TakeOutput(), u"<1F>name<17>: x<11>y<1E>5<12><17>");
  // In an argument only the colour escape is acted on: "%Z", "%%" and a last lone "%" stay as
  // typed.
  ShellLibPrint(u"%s", u"%Z 5%% %%N%");
  EXPECT_EQ(TakeOutput(), u"%Z 5%% %<17>%");
}

TEST_F(ConsoleTest, APercentSignOverwritesItsCaret) {
  // The caret stands in column 2, so the cursor goes back there before the "%" is written, and the
  // "H" after it is plain text.
  ShellLibPrint(u"%s", u"50^%H");
  EXPECT_EQ(output, u"50^<@2>%H");
}

TEST_F(ConsoleTest, TextOfAnyLengthIsPrintedWithoutMemory) {
  const std::u16string text(20'000, u'x');
  {
    const FailingAllocation failure(1);
    EXPECT_EQ(ShellLibPrint({3, 1}, u"%s%H!", TextView(text)), EFI_SUCCESS);
  }
  EXPECT_EQ(TakeOutput(), u"<@3>" + text + u"<1F>!<17>");
  ShellLibPrint(text + u"%H%d", 7);
  EXPECT_EQ(output, text + u"<1F>7<17>");
}

TEST_F(ConsoleTest, AFailedWriteIsReportedAndTheColourRestored) {
  // Colour changes don't pass through this call, so they still reach `output` while the "a" is
  // lost.
  protocol.WriteFile = [](SHELL_FILE_HANDLE, UINTN*, const void*) EFIAPI -> EFI_STATUS { return EFI_VOLUME_FULL; };
  EXPECT_EQ(ShellLibPrint(u"%Ha"), EFI_VOLUME_FULL);
  EXPECT_EQ(output, u"<1F><17>");
}

TEST_F(ConsoleTest, AQuestionWaitsForOneOfItsOwnKeys) {
  const struct {
    SHELL_PROMPT_KIND kind;
    std::u16string keys;
    SHELL_PROMPT_ANSWER answer;
  } kCases[] = {
      {PromptYesNo, u"cay", PromptAnswerYes},
      {PromptYesNo, u"N", PromptAnswerNo},
      {PromptYesNoCancel, u"aC", PromptAnswerCancel},
      {PromptYesNoAllCancel, u"qa", PromptAnswerAll},
      {PromptQuitContinue, u"q", PromptAnswerQuit},
      {PromptQuitContinue, u"x", PromptAnswerContinue},
      {PromptEnterToContinue, u"y\r", PromptAnswerContinue},
  };
  // Keys that are no answer are echoed and passed over: "cay" answers yes only at its "y".
  for (const auto& [kind, typed, answer] : kCases) {
    keys = typed;
    EXPECT_EQ(ShellLibPromptUser(kind, u"? ").ValueOr(PromptAnswerNone), answer);
    EXPECT_EQ(TakeOutput(), u"? " + typed + u"\r\n");
  }
  // Three prompts share these keys: "z" goes to the first, "ab\b" up to the return to the second,
  // and the last finds none left.
  keys = u"zab\b\r";
  EXPECT_EQ(*ShellLibPromptUser(PromptAnyKeyContinue), PromptAnswerContinue);
  EXPECT_EQ(TakeOutput(), u"\r\n");
  EXPECT_EQ(*PromptFreeForm(), u"ab\b");
  EXPECT_EQ(ShellLibPromptUser(PromptYesNo).Status(), EFI_DEVICE_ERROR);
}

TEST_F(ConsoleTest, ABreakLastsUntilItsCommandEnds) {
  {
    const BreakScope command;
    keys = u"\3y";
    EXPECT_EQ(ShellLibPromptUser(PromptYesNo).Status(), EFI_ABORTED);
    // The prompt has used up the request, yet CheckBreak keeps failing until the inner scope ends.
    EXPECT_FALSE(ShellLibIsBreakRequested());
    EXPECT_EQ(CheckBreak().Status(), EFI_ABORTED);
  }
  EXPECT_TRUE(CheckBreak());
}

TEST_F(ConsoleTest, ADynamicCommandBorrowsTheProtocolsForOneRun) {
  static constexpr Command kCommand = {
      .name = u"hello",
      .run = [](Invocation& call) -> Result<void> {
        ShellLibPrint(u"hello %s", call.Argument(0));
        return Error(EFI_NO_MEDIA);
      },
      .arguments = Exactly(1),
  };
  constexpr CommandSet kSet = {};
  const CHAR16* words[] = {u"hello", u"you", u"-b", u"all"};
  parameters.Argv = const_cast<CHAR16**>(words);
  // Hides "all": "-b" turns on paging and doesn't count towards Exactly(1), whereas a fourth word
  // would.
  parameters.Argc = 3;
  EXPECT_EQ(RunDynamicCommand(kSet, kCommand, parameters, protocol), SHELL_NO_MEDIA);
  EXPECT_EQ(output, u"<paged>hello you");
  parameters.Argc = 4;
  EXPECT_EQ(RunDynamicCommand(kSet, kCommand, parameters, protocol), SHELL_INVALID_PARAMETER);
  // The run has given the protocols back, so none is found here.
  EXPECT_EQ(ShellLibInitialize().Status(), EFI_NOT_FOUND);
}

}  // namespace
