// Numbers, options, quotes and lines: what the library makes of text.
#include <gmock/gmock.h>

#include "lib/shell/line_reader.h"
#include "lib/shell/numbers.h"
#include "lib/shell/options.h"
#include "lib/shell/text.h"
#include "tests/support/leaks.h"

namespace {

using namespace std::literals;
using testing::ElementsAre;

TEST(Numbers, TheTextChoosesTheBase) {
  const std::pair<TextView, UINT64> kCases[] = {
      {u"10", 10},    {u"010", 10}, {u"1F", 0x1F}, {u"0X10", 16}, {u"00x10", 16},
      {u"12 3z", 12}, {u" 12", 12}, {u"0x", 0},    {u"0 5", 0},   {u"18446744073709551615", UINT64_MAX},
  };
  for (const auto& [text, value] : kCases) EXPECT_EQ(ShellLibTextToUintn(text).ValueOr(77), value);
  EXPECT_EQ(*ShellLibHexTextToUintn(u"10"), 16u);
}

TEST(Numbers, WhatIsNoNumberIsRefused) {
  for (const TextView text : {u"", u"x10", u"1G", u"-5", u" 12", u"12 ", u"0x0x1", u"1:30", u"+1"}) {
    EXPECT_EQ(ShellLibTextToUint64(text).Status(), EFI_INVALID_PARAMETER);
  }
  for (const TextView text : {u"0x 5", u"0X "}) EXPECT_EQ(ShellLibTextToUintn(text).Status(), EFI_INVALID_PARAMETER);
  for (const TextView text : {u"0 5", u"0x 5", u"00 "}) {
    EXPECT_EQ(ShellLibHexTextToUintn(text).Status(), EFI_INVALID_PARAMETER);
  }
  EXPECT_EQ(ShellLibTextToUint64(u"18446744073709551616").Status(), EFI_DEVICE_ERROR);
  EXPECT_EQ(ShellLibHexTextToUintn(u"10000000000000000").Status(), EFI_DEVICE_ERROR);
}

TEST(Numbers, OnlyTheSignedReaderTakesAMinus) {
  EXPECT_EQ(*ShellLibTextToInt64(u"-0x10"), -16);
  EXPECT_TRUE(ShellLibIsNumber(u"-5"));
  EXPECT_FALSE(ShellLibIsNumber(u"--5"));
  for (const CHAR16 digit : TextView(u"09")) EXPECT_TRUE(ShellLibIsDecimalDigit(digit) && ShellLibIsHexDigit(digit));
  for (const CHAR16 digit : TextView(u"afAF")) EXPECT_TRUE(!ShellLibIsDecimalDigit(digit) && ShellLibIsHexDigit(digit));
  for (const CHAR16 other : TextView(u"gG/:\xFF10")) EXPECT_FALSE(ShellLibIsHexDigit(other));
}

constexpr SHELL_OPTION_ROW kTable[] = {{u"-sfo"},
                                       {u"-d", OptionValue},
                                       {u"-a", OptionStart},
                                       {u"-m", OptionMaxValue},
                                       {u"-2", OptionDoubleValue},
                                       {u"-t", OptionTimeValue}};

ParsedOptions Parse(std::vector<const CHAR16*> words, bool numbers = false) {
  ParsedOptions options;
  const Result<void> parsed = options.Parse(kTable, words, {.always_allow_numbers = numbers});
  EXPECT_EQ(parsed.Status(), options.UnknownFlag().empty() ? EFI_SUCCESS : EFI_VOLUME_CORRUPTED);
  return options;
}

TEST(Options, EachKindTakesItsWords) {
  const ParsedOptions options =
      Parse({u"ls", u"-SFO", u"one", u"-Ahs", u"-2", u"p",   u"q",    u"^-x",  u"^y", u"-d", u"old",
             u"-m", u"",     u"b",   u"c",    u"-d", u"^-z", nullptr, u"last", u"-t", u"-?"});
  EXPECT_THAT(options.Positionals(), ElementsAre(u"ls", u"one", u"-x", u"^y", u"last"));
  EXPECT_TRUE(options.Has(u"-sfo") && options.Has(u"-t") && options.Has(u"-?"));
  EXPECT_EQ(options.Value(u"-a"), u"hs");
  EXPECT_EQ(options.Value(u"-2"), u"p q");
  EXPECT_EQ(options.Value(u"-m"), u" b c");
  EXPECT_EQ(options.Value(u"-d"), u"^-z");
  EXPECT_FALSE(options.Value(u"-t") || options.Value(u"-sfo") || options.Has(u"-b"));
}

TEST(Options, AnUnknownFlagIsNamed) {
  for (const CHAR16* word : {u"-x", u"/x", u"+x", u"-B", u"-5", u"-"}) {
    const ParsedOptions options = Parse({u"ls", u"-m", u"a", word});
    EXPECT_EQ(options.UnknownFlag(), word);
    EXPECT_TRUE(options.Positionals().empty());
  }
}

TEST(Options, SignedNumbersAreWordsWhereAllowed) {
  const ParsedOptions options = Parse({u"time", u"-5", u"-", u"-d", u"+7", u"-t", u"-05:30"}, true);
  EXPECT_THAT(options.Positionals(), ElementsAre(u"time", u"-5", u"-"));
  EXPECT_EQ(options.Value(u"-d"), u"+7");
  EXPECT_EQ(options.Value(u"-t"), u"-05:30");
  EXPECT_EQ(Parse({u"time", u"-d", u"-05:30"}, true).UnknownFlag(), u"-05:30");
}

TEST(Options, RunningOutOfMemoryIsAFailure) {
  const CHAR16* const kWords[] = {u"ls", u"-m", u"a", u"a much longer word", u"-sfo", u"b"};
  ExpectCleanFailureOfEachAllocation([&] { return ParsedOptions().Parse(kTable, kWords); });
}

TEST(Text, OfTwoAdjacentQuotesOneStays) { EXPECT_EQ(*ShellLibStripQuotesCopy(uR"("a b"c""d""")"), uR"(a bc"d")"); }

TEST(Text, ReplacingHeedsCaretsAndBlanks) {
  EXPECT_EQ(*ShellLibReplaceText(u"%a ^%a%a", u"%a", u"x %a", true, true), uR"("x %a" ^%a"x %a")");
  EXPECT_EQ(*ShellLibReplaceText(u"^aaa", u"aa", u""), u"^a");
  EXPECT_EQ(ShellLibReplaceText(u"a", u"", u"b").Status(), EFI_INVALID_PARAMETER);
}

// A stream without a position that gives at most `piece` bytes a call, and then ends or fails.
struct Stream : EFI_FILE_PROTOCOL {
  Stream(std::string bytes, size_t piece_size) : EFI_FILE_PROTOCOL{}, rest(std::move(bytes)), piece(piece_size) {
    Read = [](EFI_FILE_PROTOCOL* file, UINTN* size, void* buffer) EFIAPI {
      auto& self = *static_cast<Stream*>(file);
      *size = self.rest.copy(static_cast<char*>(buffer), std::min(*size, self.piece));
      self.rest.erase(0, *size);
      return *size == 0 ? self.end : EFI_SUCCESS;
    };
  }

  std::string rest;
  size_t piece;
  EFI_STATUS end = EFI_SUCCESS;
};

TEST(LineReader, LinesAreTheSameHoweverTheBytesArrive) {
  const struct {
    std::string bytes;
    TextEncoding encoding;
    std::vector<std::u16string> lines;
  } kCases[] = {
      {"", TextEncoding::kDetect, {}},
      {"a", TextEncoding::kDetect, {u"a"}},
      {"a\r\r\n\n\xE9\rb\nc\0d\n"s, TextEncoding::kDetect, {u"a", u"", u"\u00E9\rb", u"c"}},
      {"\xFF\xFE"
       "a\0\r\0\n\0\n\1z"s,
       TextEncoding::kDetect,
       {u"a", u"\u010A"}},
      {"a\0\n\0b\0"s, TextEncoding::kUcs2, {u"a", u"b"}},
      {"\xFF\xFE"
       "a\0"s,
       TextEncoding::kUcs2,
       {u"a"}},
      {std::string(10'000, 'x') + "\ny", TextEncoding::kDetect, {std::u16string(10'000, u'x'), u"y"}},
  };
  for (const auto& [bytes, encoding, expected] : kCases) {
    for (const size_t piece : {1uz, 3uz, SIZE_MAX}) {
      Stream stream(bytes, piece);
      LineReader reader(&stream, encoding);
      std::vector<std::u16string> lines;
      while (const std::optional<TextView> line = *reader.Next()) lines.emplace_back(*line);
      EXPECT_EQ(lines, expected);
    }
  }
}

TEST(LineReader, AFailedReadIsNoEndOfALine) {
  Stream stream("whole\nrm -q dir", SIZE_MAX);
  stream.end = EFI_DEVICE_ERROR;
  LineReader reader(&stream);
  EXPECT_EQ(*reader.Next(), u"whole");
  EXPECT_EQ(reader.Next().Status(), EFI_DEVICE_ERROR);
}

}  // namespace
