#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/core/line/expansion.h"
#include "shell/core/line/operators.h"
#include "shell/core/line/scanner.h"
#include "tests/support/leaks.h"

namespace shell {
namespace {

std::string Narrow(TextView text) { return {text.begin(), text.end()}; }

std::vector<std::u16string> Words(TextView line) {
  std::vector<std::u16string> words;
  WordScanner scanner(line);
  while (!scanner.AtEnd()) {
    const Result<TextView> word = scanner.Next();
    words.emplace_back(word ? *word : u"<unclosed>");
  }
  return words;
}

TEST(Scanner, SplitsAtBlanksOutsideQuotesAndCarets) {
  const struct {
    TextView line;
    std::vector<std::u16string> words;
  } cases[] = {
      {u"", {}},
      {u"   ", {}},
      {u"echo  a b ", {u"echo", u"a", u"b"}},
      {u"a\tb c", {u"a\tb", u"c"}},
      {u"echo \"a b\" c", {u"echo", u"\"a b\"", u"c"}},
      {u"x\"a b\"y z", {u"x\"a b\"y", u"z"}},
      {u"a^ b c", {u"a^ b", u"c"}},
      {u"\"a ^\" b\" c", {u"\"a ^\" b\"", u"c"}},
      {u"echo \"open b", {u"echo", u"<unclosed>"}},
  };
  for (const auto& [line, words] : cases) EXPECT_EQ(Words(line), words) << Narrow(line);
}

TEST(Scanner, GivesAWordWithoutCaretsAndPerhapsWithoutQuotes) {
  const struct {
    TextView word;
    TextView stripped;
    TextView kept;
  } cases[] = {
      {u"plain", u"plain", u"plain"},
      {u"\"a b\"", u"a b", u"\"a b\""},
      {u"^\"a^^b^", u"\"a^b", u"\"a^b"},
      {u"x\"^\"\"y", u"x\"y", u"x\"\"\"y"},
  };
  for (const auto& [word, stripped, kept] : cases) {
    EXPECT_EQ(WordText(word)->View(), stripped) << Narrow(word);
    EXPECT_EQ(WordText(word, Quotes::kKeep)->View(), kept) << Narrow(word);
  }
}

TEST(Scanner, CutsAtTheFirstBareHashAndSplitsAtTheFirstBareBar) {
  EXPECT_EQ(CutComment(u"echo a # b # c"), u"echo a ");
  EXPECT_EQ(CutComment(u"echo a^# b # c"), u"echo a^# b ");
  EXPECT_EQ(CutComment(u"echo \"a # b\""), u"echo \"a ");
  EXPECT_EQ(CutComment(u"#"), u"");

  const struct {
    TextView line;
    TextView command;
    TextView bar;
    TextView rest;
  } cases[] = {
      {u"ls", u"ls", u"", u""},
      {u"ls | more", u"ls ", u"|", u" more"},
      {u"ls |a more", u"ls ", u"|a", u" more"},
      {u"ls |abc", u"ls ", u"|", u"abc"},
      {u"echo \"a|b\" ^| c | d", u"echo \"a|b\" ^| c ", u"|", u" d"},
      {u"a|b|c", u"a", u"|", u"b|c"},
  };
  for (const auto& [line, command, bar, rest] : cases) {
    const PipeSplit split = SplitAtPipe(line);
    EXPECT_EQ(split.command, command) << Narrow(line);
    EXPECT_EQ(split.bar, bar) << Narrow(line);
    EXPECT_EQ(split.rest, rest) << Narrow(line);
  }

  String line = *String::Copy(u"a^|b ^^| ^#c^");
  DropCaretsBefore(line, u'|');
  EXPECT_EQ(line.View(), u"a|b ^| ^#c^");
}

TEST(Redirections, TakeEachStreamOnceAndLeaveTheCommandBeforeTheFirst) {
  using Kind = RedirectionTarget::Kind;
  const auto parsed = *ParseRedirections(u"dir fs0: > out.txt 2>>v errors <a \"in put\" ignored");
  EXPECT_EQ(parsed.command, u"dir fs0:");
  EXPECT_EQ(parsed.output.kind, Kind::kFile);
  EXPECT_FALSE(parsed.output.appends);
  EXPECT_EQ(parsed.output.encoding, TextEncoding::kUcs2);
  EXPECT_EQ(parsed.output.name, u"out.txt");
  EXPECT_EQ(parsed.error.kind, Kind::kVariable);
  EXPECT_TRUE(parsed.error.appends);
  EXPECT_EQ(parsed.error.name, u"errors");
  EXPECT_EQ(parsed.input.kind, Kind::kFile);
  EXPECT_EQ(parsed.input.encoding, TextEncoding::kAscii);
  EXPECT_EQ(parsed.input.name, u"in put");

  EXPECT_EQ(ParseRedirections(u">v %name% x")->command, u">v %name% x");
  EXPECT_EQ(ParseRedirections(u"set >v %name%")->output.name, u"name");
  EXPECT_EQ(ParseRedirections(u"echo \"a > b\"")->command, u"echo \"a > b\"");
  EXPECT_FALSE(ParseRedirections(u"echo a >")->output);

  const struct {
    TextView line;
    EFI_STATUS status;
  } refused[] = {
      {u"echo a > x > y", EFI_NOT_FOUND},
      {u"echo a > x 1> y", EFI_INVALID_PARAMETER},
      {u"echo a >a x >>v y", EFI_INVALID_PARAMETER},
      {u"echo a > 2> x", EFI_INVALID_PARAMETER},
      {u"echo a 2> \"\"", EFI_INVALID_PARAMETER},
  };
  for (const auto& [line, status] : refused) EXPECT_EQ(ParseRedirections(line).Status(), status) << Narrow(line);
}

TEST(Expansion, AsksForHelpWhenAWordBeginsWithQuestionFlag) {
  const LeakCheck leak_check;
  const struct {
    TextView line;
    TextView rewritten;
  } cases[] = {
      {u"ls -?", u"help ls -?"},
      {u"ls -a \"-?x\"", u"help ls -a \"-?x\""},
      {u"ls a-?", u"ls a-?"},
      {u"echo ?", u"echo ?"},
  };
  for (const auto& [line, rewritten] : cases) {
    String command = *String::Copy(line);
    ASSERT_TRUE(ShellHelpRewrite(command));
    EXPECT_EQ(command.View(), rewritten) << Narrow(line);
  }
}

}  // namespace
}  // namespace shell
