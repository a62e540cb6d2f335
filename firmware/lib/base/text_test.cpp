/*
 * Runs the text, number, bounded-copy and path helpers on fixed inputs and compares what they
 * return with results worked out by hand. Larger groups are tables, one row to an input, walked by
 * a loop that names the failing row in its trace. Where a function exists for CHAR16 and CHAR8,
 * both widths are often run, in places on the same row. The inputs sit at the edges: empty text,
 * the last character that fits, characters beside a valid range, and units whose top bit is set.
 */
#include "lib/base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/base/bounded_text.h"
#include "lib/base/number.h"
#include "lib/base/path.h"

namespace {

// Drops the status of a failed result, so that success and failure compare with one expected
// optional. A row that expects nullopt therefore accepts any error.
std::optional<UINT64> ValueIn(const Result<UINT64>& result) {
  return result ? std::optional<UINT64>(*result) : std::nullopt;
}

TEST(Text, ComparesUnsignedUnitsAndCountsTheEndAsZero) {
  EXPECT_EQ(StrCompare(u"", u""), 0);
  // The first two units agree, then the end of the shorter text meets 'c': 0 - 'c' = -99.
  EXPECT_EQ(StrCompare(u"ab", u"abc"), -'c');
  // Read as a signed 16-bit number, 0xFFF0 would be -16 and sort before 'a'; unsigned, the
  // difference is 65520 - 97 = 65423.
  EXPECT_EQ(StrCompare(u"\xFFF0", u"a"), 0xFFF0 - 'a');
  EXPECT_EQ(AsciiStrCompare("\xFF", "a"), 0xFF - 'a');
  // With a count of 2 the differing third unit is not reached; with 3, below, it is, and 'x' - 'y'
  // gives -1.
  EXPECT_EQ(StrComparePrefix(u"abx", u"aby", 2), 0);
  EXPECT_EQ(AsciiStrComparePrefix("abx", "aby", 3), -1);
  EXPECT_TRUE(EqualsNoCase(u"FS0:", u"fs0:"));
  // These two differ only in bit 0x20, just as the two cases of a letter do, so folding has to be
  // limited to letters.
  EXPECT_FALSE(EqualsNoCase("[", "{"));
  EXPECT_TRUE(StartsWithNoCase("TargetName=x", "targetname"));
  EXPECT_TRUE(EndsWithNoCase(u"a.NSH", u".nsh"));
  EXPECT_FALSE(EndsWithNoCase(u"sh", u".nsh"));
  // The match begun at 0 breaks at its third unit. The search must resume at 1, not behind the
  // mismatch, or it would miss the match.
  EXPECT_EQ(StrStr(u"aaab", u"aab"), 1);
  EXPECT_EQ(StrStr(u"ab", u""), 0);
  EXPECT_EQ(StrStr(u"ab", u"abc"), std::nullopt);
}

TEST(Text, MeasuresAnyLength) {
  // StrCopyCountSafe refuses this same number as a count, further down; measuring has no such
  // ceiling.
  EXPECT_EQ(StrLen(std::u16string(1'000'001, u'a').c_str()), 1'000'001);
  EXPECT_EQ(AsciiStrLen(std::string(1'000'001, 'a').c_str()), 1'000'001);
  EXPECT_EQ(AsciiStrLen(""), 0);
}

TEST(Text, KnowsTheDigitsOfBothBases) {
  for (const CHAR8 digit : AsciiView("0123456789")) EXPECT_TRUE(AsciiCharIsDecimalDigit(digit)) << digit;
  // '/' and ':' are the neighbours of '0' and '9'. 0xB2 is '2' with the top bit set, and negative
  // where CHAR8 is signed.
  for (const CHAR8 other : AsciiView("/:aA \xB2")) EXPECT_FALSE(AsciiCharIsDecimalDigit(other)) << other;
  for (const CHAR8 digit : AsciiView("09afAF")) EXPECT_TRUE(AsciiCharIsHexDigit(digit)) << digit;
  // '@' and '`' stand just before 'A' and 'a', 'G' and 'g' just after 'F' and 'f'.
  for (const CHAR8 other : AsciiView("gG@`x")) EXPECT_FALSE(AsciiCharIsHexDigit(other)) << other;
  EXPECT_EQ(AsciiHexCharValue('7'), 7);
  EXPECT_EQ(AsciiHexCharValue('b'), 11);
  EXPECT_EQ(AsciiHexCharValue('F'), 15);
}

TEST(Text, CutsAndSplits) {
  EXPECT_EQ(Trim(" \t a b\t "), "a b");
  // A start beyond the end yields an empty text, not an error.
  EXPECT_EQ(Mid("abc", 4, 2), "");
  EXPECT_EQ(Right("abc", 2), "bc");
  // Brackets make empty fields visible in the joined string.
  const auto fields = [](AsciiView text) {
    std::string joined;
    for (const AsciiView field : Split(text, ',')) joined += "[" + std::string(field) + "]";
    return joined;
  };
  // Splitting gives one field more than there are commas: empty text is one empty field, and a
  // trailing comma opens another.
  EXPECT_EQ(fields(""), "[]");
  EXPECT_EQ(fields("a,,bc,"), "[a][][bc][]");
}

TEST(Text, FindsAnyOfSeveralCharactersWhereverTheyStand) {
  // Eight characters go at once, then one at a time: each place of the first group and of the rest.
  const std::u16string line = u"echo a b c d e f g h";
  // The last round, with place equal to the size, leaves the line unmarked and expects no hit.
  for (size_t place = 0; place <= line.size(); ++place) {
    std::u16string text = line;
    if (place < line.size()) text[place] = u'|';
    EXPECT_EQ((HasAnyOf<u'%', u'|'>(text)), place < line.size()) << place;
    // The view stops just before the mark while the mark still follows in memory, so a scan that
    // read past the view's end would report it.
    EXPECT_EQ((HasAnyOf<u'%', u'|'>(TextView(text).substr(0, place))), false) << place;
  }
  EXPECT_FALSE(HasAnyOf<u'|'>(u""));
  EXPECT_TRUE(HasAnyOf<u'\xFFFF'>(u"\xFFFF"));
}

TEST(Text, FindsTheFirstOfTheCharactersFromAnyStartInTextsOfEveryLength) {
  // Lengths around the vector's eight and the block's thirty-two, so that the last vector overlaps the one before.
  for (size_t length = 0; length <= 70; ++length) {
    for (size_t first = 0; first <= length; ++first) {
      std::u16string text(length, u'x');
      if (first < length) text[first] = u'|';
      // A second mark, of the other kind, three places on. A search from the start must still
      // report the first one, and a search from first + 1 must find this one.
      if (first + 3 < length) text[first + 3] = u'%';
      for (const size_t start : {size_t{0}, size_t{1}, first, first + 1, length, length + 1}) {
        // FindAnyOf reports a miss as the text's length, where the standard library gives npos.
        // With length 10 and first 4, starts 0, 1 and 4 give 4, start 5 gives 7, and starts 10 and
        // 11 give 10.
        const size_t expected = start >= length ? length : text.find_first_of(u"%|", start);
        EXPECT_EQ((FindAnyOf<u'%', u'|'>(text, start)), expected == std::u16string::npos ? length : expected)
            << length << " " << first << " " << start;
      }
    }
  }
}

TEST(Text, ConvertsBytesUnchangedAndRefusesWiderCharacters) {
  // The byte 0xE9 must become the unit 0x00E9; sign extension would make it 0xFFE9.
  EXPECT_TRUE(TextView(*ToUcs2("a\xE9")) == u"a\xE9");
  EXPECT_STREQ(ToAscii(u"a\xE9")->CStr(), "a\xE9");
  // 0x100 is the first value that no byte can hold; cut to its low byte it would turn into a
  // terminator.
  EXPECT_EQ(ToAscii(u"a\x100").Status(), EFI_INVALID_PARAMETER);
}

TEST(Number, ParsesLenientlyOrStrictly) {
  constexpr std::nullopt_t kNo = std::nullopt;
  const struct {
    AsciiView text;
    // The lenient pair skips leading blanks, stops at the first foreign character and takes a lack
    // of digits as 0, so only overflow fails. The strict pair accepts nothing but digits, and at
    // least one. In "0x1F" lenient decimal reads the 0 and stops at the x, while lenient hex skips
    // the prefix and gives 31. Leading zeros do not count towards overflow.
    std::optional<UINT64> decimal, hex, strict_decimal, strict_hex;
  } cases[] = {
      {"", 0, 0, kNo, kNo},
      {"012", 12, 0x12, 12, 0x12},
      {" \t0012z", 12, 0x12, kNo, kNo},
      {"1f", 1, 31, kNo, 31},
      {"0x1F", 0, 31, kNo, kNo},
      {"00X10", 0, 16, kNo, kNo},
      {"0x", 0, 0, kNo, kNo},
      {" x1", 0, 0, kNo, kNo},
      {"-1", 0, 0, kNo, kNo},
      {"18446744073709551615", UINT64_MAX, kNo, UINT64_MAX, kNo},
      {"18446744073709551616", kNo, kNo, kNo, kNo},
      {"000000FFFFFFFFFFFFFFFF", 0, UINT64_MAX, kNo, UINT64_MAX},
  };
  for (const auto& [text, decimal, hex, strict_decimal, strict_hex] : cases) {
    SCOPED_TRACE(text);
    const std::u16string wide(text.begin(), text.end());
    EXPECT_EQ(ValueIn(AsciiStrParseDecimal(text)), decimal);
    EXPECT_EQ(ValueIn(StrParseHex(wide)), hex);
    EXPECT_EQ(ValueIn(AsciiStrParseHex(text)), hex);
    EXPECT_EQ(ValueIn(ParseDecimal(wide)), strict_decimal);
    EXPECT_EQ(ValueIn(ParseHex(text)), strict_hex);
  }
  EXPECT_TRUE(ParseDecimal("255", 255));
  EXPECT_FALSE(ParseDecimal("256", 255));
  // The low byte of 0x131 is '1', so narrowing the unit before checking it would let it pass.
  EXPECT_FALSE(ParseDecimal(u"\x131"));
}

TEST(Number, ParsesOnlyWholeGuids) {
  EXPECT_TRUE(*ParseGuid(u"8BE4df61-93ca-11d2-aa0d-00e098032b8C") == "8be4df61-93ca-11d2-aa0d-00e098032b8c"_guid);
  // In turn: a digit short, a digit too many, a digit in place of a dash, a 0x prefix at the right
  // length, and a letter beyond f.
  for (const AsciiView text : {"8be4df61-93ca-11d2-aa0d-00e098032b8", "8be4df61-93ca-11d2-aa0d-00e098032b8c0",
                               "8be4df61-93ca-11d2-aa0d000e098032b8c", "0xe4df61-93ca-11d2-aa0d-00e098032b8c",
                               "8be4df61-93ca-11d2-aa0d-00e098032b8g"}) {
    EXPECT_FALSE(ParseGuid(text)) << text;
  }
}

TEST(BoundedText, FillsTheBufferOrLeavesItAlone) {
  using Buffer = std::span<CHAR16>;
  // Failing rows expect the old "ab". The two that hand over the buffer's own text would fit, so
  // the overlap alone is what refuses them; first(2) holds no terminator, so there is no end to
  // append at.
  const struct {
    Result<void> (*call)(Buffer);
    EFI_STATUS status;
    TextView text;
  } cases[] = {
      {[](Buffer to) { return StrCopySafe(to, u"1234"); }, EFI_SUCCESS, u"1234"},
      {[](Buffer to) { return StrCopySafe(to, u"12345"); }, EFI_BUFFER_TOO_SMALL, u"ab"},
      {[](Buffer to) { return StrCopySafe(to.first(0), u""); }, EFI_INVALID_PARAMETER, u"ab"},
      {[](Buffer to) { return StrCopyCountSafe(to, u"1234567", 3); }, EFI_SUCCESS, u"123"},
      {[](Buffer to) { return StrCopyCountSafe(to, u"1234567", 5); }, EFI_BUFFER_TOO_SMALL, u"ab"},
      {[](Buffer to) { return StrCopyCountSafe(to, u"1", 1'000'001); }, EFI_INVALID_PARAMETER, u"ab"},
      {[](Buffer to) { return StrAppendSafe(to, u"cd"); }, EFI_SUCCESS, u"abcd"},
      {[](Buffer to) { return StrAppendSafe(to, u"cde"); }, EFI_BUFFER_TOO_SMALL, u"ab"},
      {[](Buffer to) { return StrAppendSafe(to.first(2), u""); }, EFI_BAD_BUFFER_SIZE, u"ab"},
      {[](Buffer to) { return StrAppendSafe(to, to.data()); }, EFI_ACCESS_DENIED, u"ab"},
      {[](Buffer to) { return StrCopySafe(to.subspan(1), to.data()); }, EFI_ACCESS_DENIED, u"ab"},
      {[](Buffer to) { return StrAppendCountSafe(to, u"cdefg", 1); }, EFI_SUCCESS, u"abc"},
      {[](Buffer to) { return AsciiStrCopyToStrSafe("\xE9", to); }, EFI_SUCCESS, u"\xE9"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(&row - cases);
    // Five units: room for four characters and a terminator. The '?' behind the first terminator
    // shows whether a call writes its own: copying "123" without one would read back as "123?".
    CHAR16 buffer[] = u"ab\0?";
    EXPECT_EQ(row.call(buffer).Status(), row.status);
    EXPECT_TRUE(TextIn(buffer) == row.text);
  }
  CHAR8 narrow[] = "ab";
  // The 'c' could be converted, yet it must not reach the buffer before the second character is
  // refused.
  EXPECT_EQ(StrCopyToAsciiSafe(u"c\x100", narrow).Status(), EFI_INVALID_PARAMETER);
  EXPECT_STREQ(narrow, "ab");
}

TEST(BoundedText, TheAsciiTwinsFillTheBufferOrLeaveItAlone) {
  using Buffer = std::span<CHAR8>;
  const struct {
    Result<void> (*call)(Buffer);
    EFI_STATUS status;
    AsciiView text;
  } cases[] = {
      {[](Buffer to) { return AsciiStrCopySafe(to, "1234"); }, EFI_SUCCESS, "1234"},
      {[](Buffer to) { return AsciiStrCopySafe(to, "12345"); }, EFI_BUFFER_TOO_SMALL, "ab"},
      {[](Buffer to) { return AsciiStrCopySafe(to.subspan(1), to.data()); }, EFI_ACCESS_DENIED, "ab"},
      {[](Buffer to) { return AsciiStrCopyCountSafe(to, "1234567", 3); }, EFI_SUCCESS, "123"},
      {[](Buffer to) { return AsciiStrCopyCountSafe(to, "1234567", 5); }, EFI_BUFFER_TOO_SMALL, "ab"},
      {[](Buffer to) { return AsciiStrAppendSafe(to, "cd"); }, EFI_SUCCESS, "abcd"},
      {[](Buffer to) { return AsciiStrAppendSafe(to, "cde"); }, EFI_BUFFER_TOO_SMALL, "ab"},
      {[](Buffer to) { return AsciiStrAppendSafe(to.first(2), ""); }, EFI_BAD_BUFFER_SIZE, "ab"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(&row - cases);
    // Laid out like the wide buffer above, so the same lengths fit or fail.
    CHAR8 buffer[] = "ab\0?";
    EXPECT_EQ(row.call(buffer).Status(), row.status);
    EXPECT_EQ(TextIn(buffer), row.text);
  }
}

TEST(Path, NormalizesByItem) {
  // An item ".." cancels the item before it. Directly below a root it vanishes; in a relative path
  // with nothing left to cancel it stays, so "a/../../b" becomes "..\b". Names such as "..a" and
  // "..." are ordinary items.
  const std::pair<AsciiView, AsciiView> cases[] = {
      {"", ""},
      {"FS0:", "FS0:"},
      {"FS0:/a//b/", R"(FS0:\a\b\)"},
      {"FS0:/a/./../b", R"(FS0:\b)"},
      {"FS0:/../x", R"(FS0:\x)"},
      {"FS0:/..a/b/..", R"(FS0:\..a\)"},
      {"FS0:/a//../.../b/.", R"(FS0:\...\b\)"},
      {"FS0:a/../b", "FS0:b"},
      {"//..", R"(\)"},
      {".", "."},
      {"..", ".."},
      {"././a", R"(.\a)"},
      {"./../a", R"(..\a)"},
      {"../../a/../b", R"(..\..\b)"},
      {"a/..", "."},
      {"a/../../b", R"(..\b)"},
  };
  for (const auto& [given, expected] : cases) {
    String path = *ToUcs2(given);
    PathNormalize(path);
    EXPECT_EQ(ToAscii(path.CStr())->View(), expected) << given;
  }
}

TEST(Path, CutsItemsDownToTheRoot) {
  // The trailing separator goes with its item, so the first cut removes "b\" as a whole. At the
  // root the function returns false, which ends the loop.
  String path = *ToUcs2(R"(FS0:\a\b\)");
  std::vector<std::string> steps;
  while (PathCutLastItem(path)) steps.emplace_back(ToAscii(path)->View());
  EXPECT_EQ(steps, (std::vector<std::string>{R"(FS0:\a\)", R"(FS0:\)"}));
}

}  // namespace
