/*
 * Checks the scrollback by feeding it console output and comparing what it paints on a tiny fake
 * screen. Record() does not draw, so each test records first and then calls Show() with an offset
 * in rows, where 0 is the newest screen. The small size makes wrapping, scrolling and the loss of
 * old rows happen after a few characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/core/console/scrollback.h"
#include "tests/support/leaks.h"

namespace shell {
namespace {

// A screen of six columns and three rows, as the scrollback paints it: a character where it wrote one, and "." where
// it wrote none. The cell in the last row's last column is never written, since that would scroll.
class SmallScreen {
 public:
  static constexpr size_t kColumns = 6;
  static constexpr size_t kRows = 3;

  // The protocol's members are plain function pointers and cannot capture, so they reach the
  // screen through `self`. Only the screen made last is served.
  SmallScreen() {
    self = this;
    Wipe();
  }

  std::vector<std::u16string> Rows() const { return rows_; }

  // The cursor starts away from the corner, so a test can tell whether the scrollback takes over
  // the console's position.
  EFI_SIMPLE_TEXT_OUTPUT_MODE mode = {.MaxMode = 1, .Attribute = 0x07, .CursorColumn = 2, .CursorRow = 1};
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL console = {
      .OutputString = [](Console*, const CHAR16* text) EFIAPI -> EFI_STATUS {
        // Nothing wraps here, and at() throws for a cell outside the screen, so painting beyond a
        // row's end does not pass unnoticed.
        for (; *text != 0; ++text) self->rows_.at(self->mode.CursorRow).at(self->mode.CursorColumn++) = *text;
        return EFI_SUCCESS;
      },
      .QueryMode = [](Console*, UINTN, UINTN* columns, UINTN* rows) EFIAPI -> EFI_STATUS {
        *columns = kColumns;
        *rows = kRows;
        return EFI_SUCCESS;
      },
      .SetAttribute = [](Console*, UINTN attribute) EFIAPI -> EFI_STATUS {
        return self->mode.Attribute = static_cast<INT32>(attribute), EFI_SUCCESS;
      },
      .ClearScreen = [](Console*) EFIAPI -> EFI_STATUS { return self->Wipe(), EFI_SUCCESS; },
      .SetCursorPosition = [](Console*, UINTN column, UINTN row) EFIAPI -> EFI_STATUS {
        self->mode.CursorColumn = static_cast<INT32>(column);
        self->mode.CursorRow = static_cast<INT32>(row);
        return EFI_SUCCESS;
      },
      .EnableCursor = [](Console*, BOOLEAN visible)
                          EFIAPI -> EFI_STATUS { return self->mode.CursorVisible = visible, EFI_SUCCESS; },
      .Mode = &mode};

 private:
  using Console = EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL;

  void Wipe() { rows_.assign(kRows, std::u16string(kColumns, u'.')); }

  static inline SmallScreen* self = nullptr;
  std::vector<std::u16string> rows_;
};

using Rows = std::vector<std::u16string>;

TEST(Scrollback, KeepsTheRowsThatLeftTheScreenUpToItsCapacity) {
  // Declared first and so destroyed last, after the screen and the scrollback.
  const LeakCheck leak_check;
  SmallScreen screen;
  Scrollback scrollback;
  ASSERT_TRUE(scrollback.Reset(screen.console, 2));
  EXPECT_EQ(scrollback.Columns(), SmallScreen::kColumns);
  EXPECT_EQ(scrollback.Rows(), SmallScreen::kRows);

  // From the console's cursor on; a full row wraps, a carriage return and a backspace move back.
  scrollback.Record(u"ab\r\n");
  // "ab" stands in row 1 from column 2. "123456" fills row 2, "789" wraps and scrolls once, the
  // line feed scrolls again, and "y" overwrites the "x". Two rows have left the screen.
  scrollback.Record(u"123456789\r\nx\by");
  EXPECT_EQ(scrollback.Depth(), 2);
  ASSERT_TRUE(scrollback.Show(screen.console, 2));
  // The 6 is missing only because it falls on the bottom right cell; at offset 0 the same row is
  // on top and complete.
  EXPECT_EQ(screen.Rows(), (Rows{u"......", u"..ab..", u"12345."}));
  ASSERT_TRUE(scrollback.Show(screen.console, 0));
  EXPECT_EQ(screen.Rows(), (Rows{u"123456", u"789...", u"y....."}));
  EXPECT_EQ(screen.mode.CursorColumn, 1);
  EXPECT_EQ(screen.mode.CursorRow, 2);

  // Beyond the capacity of two screens the oldest rows go.
  scrollback.Record(u"\r\n1\r\n2\r\n3\r\n4");
  // Four more rows make nine, but two screens of three rows hold six. The three oldest go, up to
  // and including "123456", and three remain above the screen.
  EXPECT_EQ(scrollback.Depth(), SmallScreen::kRows);
  ASSERT_TRUE(scrollback.Show(screen.console, 3));
  EXPECT_EQ(screen.Rows(), (Rows{u"789...", u"y.....", u"1....."}));
  EXPECT_EQ(scrollback.Offset(), 3);
}

TEST(Scrollback, PaintsEachRunOfOneAttributeAndRestoresTheCursor) {
  const LeakCheck leak_check;
  SmallScreen screen;
  Scrollback scrollback;
  ASSERT_TRUE(scrollback.Reset(screen.console, 2));
  scrollback.SetCursor(0, 0);
  scrollback.Record(u"a");
  scrollback.SetAttribute(0x0E);
  scrollback.Record(u"bc");
  scrollback.SetAttribute(0x07);
  scrollback.SetCursorVisible(true);
  // Out of the screen, so ignored.
  scrollback.SetCursor(SmallScreen::kColumns, 0);

  std::vector<std::pair<INT32, std::u16string>> runs;
  // The replacement below cannot capture either, hence the static pointers. It notes the attribute
  // in force at each call and writes no cells.
  static std::vector<std::pair<INT32, std::u16string>>* painted = &runs;
  static EFI_SIMPLE_TEXT_OUTPUT_MODE* mode = &screen.mode;
  screen.console.OutputString = [](EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, const CHAR16* text) EFIAPI -> EFI_STATUS {
    painted->emplace_back(mode->Attribute, text);
    return EFI_SUCCESS;
  };
  // From row 0, two line feeds reach the last row and the third scrolls, so the coloured row lies
  // exactly one row up.
  scrollback.Record(u"\r\n\r\n\r\n");
  ASSERT_TRUE(scrollback.Show(screen.console, 1));
  // One call for each stretch of equal attribute, and none for the blank rows.
  EXPECT_EQ(runs, (std::vector<std::pair<INT32, std::u16string>>{{0x07, u"a"}, {0x0E, u"bc"}}));
  ASSERT_TRUE(scrollback.Show(screen.console, 0));
  EXPECT_EQ(screen.mode.CursorColumn, 0);
  EXPECT_EQ(screen.mode.CursorRow, 2);
  // The fake mode starts with the cursor hidden, so this value can only come from the recorded
  // state.
  EXPECT_TRUE(screen.mode.CursorVisible);
  EXPECT_EQ(screen.mode.Attribute, 0x07);
}

}  // namespace
}  // namespace shell
