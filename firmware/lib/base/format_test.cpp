#include "lib/base/format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/base/debug.h"
#include "lib/base/number.h"
#include "lib/base/text.h"
#include "tests/support/debug_port.h"

namespace {

TEST(Format, Converts) {
  static constexpr EFI_GUID kGuid = "0be4df61-03ca-01d2-0a0d-00e098032b8c"_guid;
  static constexpr EFI_TIME kTime = {.Year = 2024, .Month = 3, .Day = 9, .Hour = 7, .Minute = 5, .Second = 59};
  static constexpr CHAR8 kUnterminated[] = {'a', 'b'};
  const struct {
    AsciiView format;
    std::vector<FormatArgument> arguments;
    AsciiView text;
  } cases[] = {
      {"%x %X %08x %8X %8x|%-4X|", {255, 255, 255, 255, 255, 255}, "FF FF 000000FF 000000FF       FF|FF  |"},
      {"%x %lx %,x", {-1, INT64{-1}, 0x12345}, "FFFFFFFF FFFFFFFFFFFFFFFF 12345"},
      {"%d %5d %05d %-05d| %.3d %06.3d", {-5, -5, -5, -5, -5, 5}, "-5    -5 -0005 -5   | -005    005"},
      {"%d %u %Ld %lu", {0x1FFFFFFFF, -1, INT64_MIN, -1}, "-1 4294967295 -9223372036854775808 18446744073709551615"},
      {"%+d % d %+ d %+u % u %+x", {1, 1, 1, 1, 1, 1}, "+1  1 +1 1  1 +1"},
      {"[%.0d][%2.0x][%,.0d]", {0, 0, 0}, "[][  ][0]"},
      {"%,14ld %,d %,d %,07d", {1234567, -1234, -123, 1000}, "     1,234,567 -1,234 -123   1,000"},
      {"%p %+12p", {UINT64{1} << 32, 0xAB}, "100000000 0000000000AB"},
      {"%*d %-*s| %.*s", {3, 1, 3, u"a", 3, u"abcdef"}, "  1 a  | abc"},
      {"[%*d][%.*a]", {-3, 1, -1, "ab"}, "[1][ab]"},
      {"[%a][%S][%1s][%.4a][%-5.3a]", {"", u"b", u"cd", "e", "f"}, "[][b][cd][   e][  f  ]"},
      {"%.2a %a", {kUnterminated, AsciiView("cde", 2)}, "ab cd"},
      {"%c%3c[%c]", {u'a', 0x10062, 0}, "a  b[ ]"},
      {"%g", {kGuid}, "0BE4DF61-03CA-01D2-0A0D-00E098032B8C"},
      {"%t", {kTime}, "03/09/2024  07:05"},
      {"%r, %r, %r, %r",
       {0, 5, EFI_LOAD_ERROR, EFI_COMPROMISED_DATA},
       "Success, Warning Stale Data, Load Error, Compromised Data"},
      {"%r %r %r", {6, EFI_ERROR_BIT, EFI_IP_ADDRESS_CONFLICT}, "00000006 00000000 00000022"},
      {"%a %g %t",
       {static_cast<CHAR8*>(nullptr), static_cast<EFI_GUID*>(nullptr), static_cast<EFI_TIME*>(nullptr)},
       "<null string> <null guid> <null time>"},
      {"%s %g %t %d %s", {1, "a", 3}, "<null string> <null guid> <null time> 0 <null string>"},
      {"%% %q %3q%", {}, "% q   q"},
      {"a%2", {}, "a  "},
      {"a\nb\r\nc\n\rd\re\n\n%\n%a", {"\n"}, "a\r\nb\r\nc\r\nd\re\r\n\r\n\r\n\n"},
  };
  for (const auto& [format, arguments, text] : cases) {
    EXPECT_EQ(FormatV(format, arguments)->View(), text) << format;
    const String wide_format = *ToUcs2(format);
    EXPECT_TRUE(*FormatV(wide_format, arguments) == ToUcs2(text)->View()) << format;
    EXPECT_EQ(StrFormatLength(wide_format, arguments), text.size()) << format;
  }
}

TEST(Format, CutsToTheBufferButGrowsAString) {
  CHAR8 buffer[4] = "xyz";
  EXPECT_EQ(AsciiStrFormat(std::span(buffer).first(0), "a"), 0);
  EXPECT_STREQ(buffer, "xyz");
  EXPECT_EQ(AsciiStrFormat(buffer, "ab%99999999999999999999999d", 1), 3);
  EXPECT_STREQ(buffer, "ab ");

  String text = *Format(u"%s", u"\x2500");
  ASSERT_TRUE(StrAppendFormat(text, u"%1000a", "\xE9"));
  EXPECT_TRUE(text == u"\x2500" + std::u16string(999, u' ') + u"\xE9");
}

TEST(Format, WritesAValueWithinItsWidth) {
  const struct {
    UINTN flags;
    INT64 value;
    size_t width;
    AsciiView text;
  } cases[] = {
      {kValueZeroFill | kValueHex, 0x41, 4, "0041"},
      {kValueHex, -1, 0, "FFFFFFFFFFFFFFFF"},
      {kValueZeroFill, -42, 5, "-0042"},
      {kValueZeroFill, -42, 0, "-42"},
      {kValueCommas | kValueZeroFill, 1234567, 12, "1,234,567"},
      {kValueLeftJustify, 12345, 3, "123"},
  };
  for (const auto& [flags, value, width, text] : cases) {
    CHAR16 buffer[40];
    EXPECT_EQ(StrFromValue(buffer, flags, value, width), text.size());
    EXPECT_EQ(ToAscii(buffer)->View(), text);
  }
}

TEST(Debug, PrintsTheSelectedLevelsCutToSize) {
  TakeDebugOutput();
  DebugMessage(DBGLVL_INFO, "hidden");
  DebugMessage(DBGLVL_WARN, "%d\n", 1);
  DebugMessage(DBGLVL_ERROR, "%300a", "cut");
  EXPECT_EQ(TakeDebugOutput(), "1\r\n" + std::string(255, ' '));
}

TEST(DebugDeathTest, ReportsAFailedStatusAndStops) {
  EXPECT_DEATH(ASSERT_EFI_ERROR(EFI_NOT_FOUND),
               "\r\nASSERT_EFI_ERROR \\(Status = Not Found\\)\r\n"
               "ASSERT \\[Test\\] .*format_test.cpp\\([0-9]+\\): !EFI_ERROR \\(Status\\)\r\n");
}

}  // namespace
