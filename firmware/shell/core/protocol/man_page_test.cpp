#include "shell/core/protocol/man_page.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

constexpr TextView kPage =
    u"# comment\r\n.TH tool 0 \"Does things.\"\r\n.SH NAME\r\nname\r\n# hidden\r\n\r\n.SH OPTIONS\r\n-a\r\n -b\r\n"
    u".SH EXAMPLES\r\nexample\r\n.TH other 0 \"Other.\"\r\n.SH NAME\r\nother name\r\n";

TEST(ManPage, SelectsSectionsInBothForms) {
  const struct {
    SectionList sections;
    TextView expected;
  } kCases[] = {
      {std::nullopt, u"name\r\n-a\r\n -b\r\nexample\r\n"},
      {u"NAME", u"name\r\n"},
      {u"EXAMPLES,OPTIONS", u"-a\r\n -b\r\nexample\r\n"},
  };
  for (auto* parse : {ManPageBufferSections, ManPageFileSections}) {
    for (const auto& [sections, expected] : kCases) EXPECT_EQ(*parse(kPage, u"fs0:\\bin\\tool", sections), expected);
    EXPECT_EQ(parse(kPage, u"tool", u"NAMES").Status(), EFI_NOT_FOUND);
    EXPECT_EQ(parse(kPage, u"toolbox", std::nullopt).Status(), EFI_NOT_FOUND);
  }
}

TEST(ManPage, AFileHasOneLooseTitleAndAPackageManyExactOnes) {
  EXPECT_TRUE(ManPageFileSections(u" \t.TH\tTOOL 1 brief\n.SH NAME\nname\n", u"tool", std::nullopt));
  EXPECT_EQ(ManPageFileSections(kPage, u"other", std::nullopt).Status(), EFI_NOT_FOUND);
  EXPECT_EQ(*ManPageBufferSections(kPage, u"other", std::nullopt), u"other name\r\n");
  EXPECT_EQ(ManPageBufferSections(kPage, u"TOOL", std::nullopt).Status(), EFI_NOT_FOUND);
  EXPECT_EQ(ManPageBufferSections(u".TH tool 0 \"open\r\n", u"tool", std::nullopt).Status(), EFI_DEVICE_ERROR);
}

}  // namespace
}  // namespace shell
