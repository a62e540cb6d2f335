#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/core/scripts/source.h"
#include "tests/support/leaks.h"

namespace shell {
namespace {

struct Line {
  std::u16string text;
  UINT32 number;
  ScriptTag tag;

  bool operator==(const Line&) const = default;
};

std::vector<Line> LinesOf(const SHELL_SCRIPT_RECORD& script) {
  std::vector<Line> lines;
  String scratch;
  for (size_t i = 0; i < script.Lines.size(); ++i) {
    const TextView text = *script.LineText(i, scratch);
    lines.push_back({std::u16string(text), script.Lines[i].LineNumber, script.Lines[i].Tag});
  }
  return lines;
}

Bytes Ucs2File(std::u16string_view text) {
  Bytes bytes = *Bytes::Copy(BytesOf(u'\xFEFF'));
  EXPECT_TRUE(bytes.AppendAll(BytesAt(text.data(), 2 * text.size())));
  return bytes;
}

TEST(ScriptSource, KeepsEachLineThatHasACommandWithItsNumberAndTagInEitherEncoding) {
  const LeakCheck leak_check;
  const std::vector<Line> expected = {
      {u"echo a ", 1, ScriptTag::kNone},  {u":loop", 3, ScriptTag::kLabel}, {u"  IF %1 == x then", 4, ScriptTag::kIf},
      {u"@:hidden", 5, ScriptTag::kNone}, {u"endif", 7, ScriptTag::kEndIf}, {u"@goto loop", 8, ScriptTag::kGoto},
  };
  constexpr AsciiView kAscii =
      "echo a # said\r\n\n:loop\n  IF %1 == x then\r\n@:hidden\n# only a comment\nendif\n@goto loop";
  SHELL_SCRIPT_RECORD ascii;
  ASSERT_TRUE(LoadScriptLines(ascii, *Bytes::Copy(BytesOf(kAscii))));
  EXPECT_EQ(LinesOf(ascii), expected);

  SHELL_SCRIPT_RECORD ucs2;
  const std::u16string wide(kAscii.begin(), kAscii.end());
  ASSERT_TRUE(LoadScriptLines(ucs2, Ucs2File(wide)));
  EXPECT_EQ(LinesOf(ucs2), expected);
}

TEST(ScriptSource, EndsALineAtANulAndKeepsAnEscapedHash) {
  SHELL_SCRIPT_RECORD script;
  ASSERT_TRUE(LoadScriptLines(script, Ucs2File(std::u16string_view(u"echo ^# one\0 two\nnext\r\r\n", 24))));
  EXPECT_EQ(LinesOf(script),
            (std::vector<Line>{{u"echo ^# one", 1, ScriptTag::kNone}, {u"next", 2, ScriptTag::kNone}}));
}

TEST(ScriptArguments, StandForTheirWordsOrForAPairOfQuotes) {
  const LeakCheck leak_check;
  Vector<String> words;
  for (const TextView word : {u"run.nsh", u"first", u"\"two words\""}) ASSERT_TRUE(words.Append(*String::Copy(word)));
  const struct {
    TextView line;
    TextView text;
  } cases[] = {
      {u"echo %1 %2", u"echo first \"two words\""},
      {u"echo %3 %9", u"echo \"\" \"\""},
      {u"echo %0", u"echo run.nsh"},
      {u"echo ^%1 %%2 %", u"echo ^first %\"two words\" %"},
      {u"goto ^:end %1%1", u"goto :end firstfirst"},
      {u"%a %", u"%a %"},
  };
  String text;
  for (const auto& [line, expected] : cases) {
    ASSERT_TRUE(SubstituteScriptArguments(text, line, words));
    EXPECT_EQ(text.View(), expected) << std::string(line.begin(), line.end());
  }
  ASSERT_TRUE(SubstituteScriptArguments(text, u"echo %0", {}));
  EXPECT_EQ(text.View(), u"echo %0");
}

}  // namespace
}  // namespace shell
