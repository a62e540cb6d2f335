/*
 * Checks how Layout divides an area, how SplitLineByWidth breaks texts, and how Viewport moves
 * scroll and highlight. The layout and line-breaking tests compare results with fixed numbers and
 * texts. The viewport tests build a menu from a list of heights, then send one key after another
 * to the same Viewport, so each expectation depends on the moves before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formview/menu/layout.h"
#include "formview/menu/viewport.h"
#include "lib/services/console.h"
#include "tests/support/leaks.h"

namespace formview {
namespace {

// A line with its width mark shown as "|" for narrow glyphs and "#" for wide ones.
std::vector<std::u16string> Shown(const TextLines& lines) {
  std::vector<std::u16string> shown;
  for (const String& line : lines) {
    std::u16string text(line.View());
    for (char16_t& character : text) {
      if (character == kNarrowGlyphs) character = u'|';
      if (character == kWideGlyphs) character = u'#';
    }
    shown.push_back(text);
  }
  return shown;
}

TEST(Layout, SplitsTheAreaIntoPromptOptionAndHelpColumns) {
  // The columns fill the area: 3 + 27 + 27 + 23 = 80. Of the 17 rows from 3 to 19, the first and
  // the last are kept free for the scroll arrows, which leaves 15 starting at row 4.
  const Layout plain({.left = 0, .right = 80, .top = 3, .bottom = 20}, false);
  EXPECT_EQ(plain.PromptColumn(), 3);
  EXPECT_EQ(plain.OptionColumn(), 3 + plain.prompt_width);
  EXPECT_EQ(plain.option_width, 27);
  EXPECT_EQ(plain.help_width, 23);
  EXPECT_EQ(plain.prompt_width, 27);
  EXPECT_EQ(plain.HelpColumn(), 57);
  EXPECT_EQ(plain.FirstRow(), 4);
  EXPECT_EQ(plain.rows, 15);

  // Two rows would leave none between the arrow rows, yet the layout still gives one.
  const Layout modal({.left = 0, .right = 60, .top = 0, .bottom = 2}, true);
  EXPECT_EQ(modal.margin, 10);
  EXPECT_EQ(modal.PromptColumn(), 13);
  EXPECT_EQ(modal.rows, 1);
}

TEST(Layout, BreaksTextsAtLineEndsAndAtTheLastBlankThatFits) {
  const LeakCheck leak_check;
  // Each expected line begins with a width mark, even if the text has none. A wide glyph takes two
  // columns, so a width of 5 holds two of them, and the next line starts with the wide mark again
  // because that mode is still on. The blank at which a line breaks is dropped.
  const struct {
    TextView text;
    INTN width;
    std::vector<std::u16string> lines;
  } cases[] = {
      {u"", 10, {}},
      {u"short", 10, {u"|short"}},
      {u"one two three", 9, {u"|one two", u"|three"}},
      {u"abcdefghijkl", 6, {u"|abcdef", u"|ghijkl"}},
      {u"one\r\ntwo\nthree", 20, {u"|one", u"|two", u"|three"}},
      {u"a\n\nb", 20, {u"|a", u"|", u"|b"}},
      {u"ab", 1, {u"|a", u"|b"}},
      {u"\xFFF1\x4E00\x4E8C\x4E09", 5, {u"|#\x4E00\x4E8C", u"#\x4E09"}},
      {u"\xFFF1\x4E00\xFFF0"
       u"ab cd",
       5,
       {u"|#\x4E00|ab", u"|cd"}},
  };
  for (const auto& [text, width, lines] : cases) {
    // Serves only the failure message; each character is cut down to a char.
    const std::string name(text.begin(), text.end());
    EXPECT_EQ(Shown(*SplitLineByWidth(text, width)), lines) << name << " in " << width;
  }
}

// A column of options, each `rows` high; those at a negative height can't be selected.
class ViewportTest : public testing::Test {
 protected:
  void Build(std::initializer_list<INTN> heights) {
    menu_ = {};
    INTN line = 0;
    for (const INTN height : heights) {
      // A failed assertion leaves only Build, not the test that called it.
      ASSERT_TRUE(menu_.Append({.statement = &statement_,
                                .first_line = line,
                                .row_span = height < 0 ? -height : height,
                                .is_selectable = height > 0}));
      line += height < 0 ? -height : height;
    }
  }

  Menu menu_;

 private:
  // All options share this one statement. It is neither a date nor a time, so the field stays 0
  // throughout.
  EFI_IFR_OP_HEADER opcode_ = {.OpCode = EFI_IFR_ONE_OF_OP, .Length = sizeof(EFI_IFR_OP_HEADER)};
  DisplayStatement statement_ = {.OpCode = &opcode_};
};

TEST_F(ViewportTest, StartsOnTheFirstSelectableOptionAndWrapsAtBothEnds) {
  Build({-1, 1, 1, -1, 1});
  Viewport view(menu_, 3);
  EXPECT_EQ(view.Highlight(), 1);
  // Only text lies above option 1 and the view is already at the top, so Up wraps: the last line,
  // 4, lands on the bottom row, which gives scroll 4 - 2 = 2.
  view.Up();
  EXPECT_EQ(view.Highlight(), 4);
  EXPECT_EQ(view.Scroll(), 2);
  view.Down();
  EXPECT_EQ(view.Scroll(), 0);
  EXPECT_EQ(view.Highlight(), 1);
  view.Down();
  EXPECT_EQ(view.Highlight(), 2);
  // Text that can't be selected scrolls by under the highlight, which then skips it.
  view.Down();
  EXPECT_EQ(view.Highlight(), 2);
  EXPECT_EQ(view.Scroll(), 1);
  view.Down();
  EXPECT_EQ(view.Highlight(), 4);
  EXPECT_EQ(view.Scroll(), 2);
  EXPECT_TRUE(view.IsInView(3));
  EXPECT_FALSE(view.IsInView(1));
}

TEST_F(ViewportTest, PagesByTheRowsInViewAndRevealsTallOptions) {
  Build({1, 1, 1, 1, 1, 1, 1, 1, 2});
  Viewport view(menu_, 3);
  view.PageDown();
  EXPECT_EQ(view.Scroll(), 3);
  EXPECT_EQ(view.Highlight(), 3);
  // With 4 lines left at scroll 6 there is still more than a page, so the view moves on to 9 and
  // shows only the second line of option 8.
  view.PageDown();
  view.PageDown();
  EXPECT_EQ(view.Scroll(), 9);
  EXPECT_EQ(view.Highlight(), 8);
  view.PageUp();
  EXPECT_EQ(view.Scroll(), 6);
  EXPECT_EQ(view.Highlight(), 6);

  view.Reveal(8);
  EXPECT_EQ(view.Scroll(), 7);
  EXPECT_EQ(view.Top(), 7);
  // An earlier view that hides the option is not taken back.
  view.Restore(8, 0, 0);
  EXPECT_EQ(view.Scroll(), 7);
  view.Restore(2, 0, 1);
  EXPECT_EQ(view.Scroll(), 1);
  // Only a date or a time has fields.
  view.Right();
  EXPECT_EQ(view.Field(), 0);
}

TEST_F(ViewportTest, AMenuWithoutSelectableOptionsScrollsLineByLine) {
  Build({-1, -1, -1, -1});
  // The highlight rests on the last line in view, and each key scrolls one line.
  Viewport view(menu_, 2);
  EXPECT_EQ(view.Highlight(), 1);
  view.Down();
  EXPECT_EQ(view.Highlight(), 2);
  EXPECT_EQ(view.Scroll(), 1);
  view.Down();
  EXPECT_EQ(view.Highlight(), 3);
  EXPECT_EQ(view.Scroll(), 2);
  view.PageDown();
  EXPECT_EQ(view.Highlight(), 2);
  EXPECT_EQ(view.Scroll(), 2);

  menu_ = {};
  const Viewport empty(menu_, 2);
  EXPECT_EQ(empty.Scroll(), 0);
}

}  // namespace
}  // namespace formview
