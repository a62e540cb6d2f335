#include "lib/services/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/base/scope.h"
#include "lib/services/graphic_print.h"
#include "lib/services/language.h"
#include "lib/services/protocol.h"
#include "tests/support/leaks.h"
#include "uefi/hii_font.h"

namespace {

using Output = EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL;
using Rows = std::vector<std::u16string>;

// A screen of 12 columns and 6 rows, whose rows grow as they are written.
class Console : public testing::Test, public Output {
 protected:
  static Console& Of(Output* self) { return *static_cast<Console*>(self); }

  Console() : Output{.Mode = &mode_} {
    QueryMode = [](Output*, UINTN, UINTN* columns, UINTN* rows)
                    EFIAPI -> EFI_STATUS { return *columns = 12, *rows = 6, EFI_SUCCESS; };
    SetAttribute = [](Output* self, UINTN value)
                       EFIAPI -> EFI_STATUS { return self->Mode->Attribute = static_cast<INT32>(value), EFI_SUCCESS; };
    EnableCursor = [](Output* self, BOOLEAN value)
                       EFIAPI -> EFI_STATUS { return self->Mode->CursorVisible = value, EFI_SUCCESS; };
    SetCursorPosition = [](Output* self, UINTN column, UINTN row) EFIAPI -> EFI_STATUS {
      self->Mode->CursorColumn = static_cast<INT32>(column);
      self->Mode->CursorRow = static_cast<INT32>(row);
      return EFI_SUCCESS;
    };
    OutputString = [](Output* self, const CHAR16* text) EFIAPI -> EFI_STATUS {
      std::u16string& row = Of(self).rows_.at(self->Mode->CursorRow);
      row.resize(std::max<size_t>(row.size(), self->Mode->CursorColumn), u' ');
      row.replace(self->Mode->CursorColumn, TextView(text).size(), text);
      return EFI_SUCCESS;
    };
  }

  EFI_SIMPLE_TEXT_OUTPUT_MODE mode_ = {.Attribute = 0x1D, .CursorRow = 5, .CursorVisible = true};
  Rows rows_ = Rows(6);
  ScopedValue<Output*> as_console_{gST->ConOut, this};
};

TEST_F(Console, PrintsAtMost320Characters) {
  EXPECT_EQ(ConsolePrint(u"%-400d", 1), 320);
  EXPECT_EQ(rows_[5].size(), 320);
  OutputString = [](Output*, const CHAR16*) EFIAPI -> EFI_STATUS { return EFI_DEVICE_ERROR; };
  EXPECT_EQ(ConsolePrint(u"lost"), 0);
}

TEST_F(Console, CentresAPopUpAndPutsTheCursorBack) {
  ExpectCleanFailureOfEachAllocation([] { return ConsolePopUp(EFI_RED, {u"four"}); });
  EXPECT_EQ(rows_, (Rows{u"", u"   ┌────┐", u"   │four│", u"   └────┘", u"", u""}));
  EXPECT_EQ(std::tuple(mode_.Attribute, mode_.CursorColumn, mode_.CursorRow, mode_.CursorVisible),
            std::tuple(0x1D, 0, 5, 1));
}

TEST_F(Console, CutsAPopUpToTheScreen) {
  ASSERT_TRUE(ConsolePopUp(EFI_RED, {u"0123456789", u"0123456789a", u"abc", u"no room"}));
  EXPECT_EQ(rows_, (Rows{u"┌──────────┐", u"│0123456789│", u"│0123456...│", u"│   abc    │", u"└──────────┘", u""}));
}

TEST_F(Console, MeasuresWideGlyphs) {
  EXPECT_EQ(ConsoleGlyphWidth(u"a\uFFF1xy\uFFF0z").columns, 6);
  EXPECT_EQ(ConsoleGlyphWidth(u"a\uFFF1xy", 4).characters, 3);
}

TEST_F(Console, DrawsThroughTheFontOnEitherKindOfScreen) {
  static EFI_HII_OUT_FLAGS seen_flags;
  static EFI_FONT_DISPLAY_INFO seen_display;
  static std::vector<UINTN> seen_blt;
  EFI_HII_FONT_PROTOCOL font = {.StringToImage = [](const EFI_HII_FONT_PROTOCOL*, EFI_HII_OUT_FLAGS flags,
                                                    const CHAR16* text, const EFI_FONT_DISPLAY_INFO* display,
                                                    EFI_IMAGE_OUTPUT** image, UINTN, UINTN, EFI_HII_ROW_INFO** rows,
                                                    UINTN* count, UINTN*) EFIAPI -> EFI_STATUS {
    EXPECT_EQ((*image)->Width, 64);
    seen_flags = flags;
    seen_display = *display;
    *rows = Make<EFI_HII_ROW_INFO>(EFI_HII_ROW_INFO{0, TextView(text).size() - 1, 19, 24, 0})->Release();
    return *count = 1, EFI_SUCCESS;
  }};
  EFI_UGA_DRAW_PROTOCOL uga = {
      .GetMode = [](EFI_UGA_DRAW_PROTOCOL*, UINT32* width, UINT32* height, UINT32*, UINT32*)
                     EFIAPI -> EFI_STATUS { return *width = 64, *height = 48, EFI_SUCCESS; },
      .Blt = [](EFI_UGA_DRAW_PROTOCOL*, EFI_UGA_PIXEL*, EFI_UGA_BLT_OPERATION, UINTN from_x, UINTN from_y, UINTN x,
                UINTN y, UINTN width, UINTN height, UINTN delta)
                 EFIAPI -> EFI_STATUS { return seen_blt = {from_x, from_y, x, y, width, height, delta}, EFI_SUCCESS; }};
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION resolution = {.HorizontalResolution = 64, .VerticalResolution = 48};
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE mode = {.Info = &resolution};
  EFI_GRAPHICS_OUTPUT_PROTOCOL graphics = {.Mode = &mode};

  const LeakCheck leak_check;
  const InstalledProtocol text = *InstallProtocol<Output>(nullptr, *this);
  const InstalledProtocol with_font = *InstallProtocol(nullptr, font);
  const ScopedValue as_handle(gST->ConsoleOutHandle, text.Handle());
  EXPECT_EQ(ConsoleGraphicPrint({}, u"no screen"), 0);

  const InstalledProtocol with_uga = *InstallProtocol(text.Handle(), uga);
  EXPECT_EQ(ConsoleGraphicPrint({.x = 3, .y = 5}, u"%d", 100), 3);
  EXPECT_EQ(seen_flags, 0x6D);
  EXPECT_EQ(seen_blt, (std::vector<UINTN>{3, 5, 3, 5, 24, 19, 256}));
  EXPECT_EQ(std::pair(+seen_display.ForegroundColor.Blue, +seen_display.BackgroundColor.Blue), std::pair(0xF0, 0x98));

  const InstalledProtocol with_graphics = *InstallProtocol(text.Handle(), graphics);
  EXPECT_EQ(ConsoleGraphicPrint({.foreground = {{.Blue = 7}}}, u"ab"), 2);
  EXPECT_EQ(seen_flags, 0xED);
  EXPECT_EQ(seen_display.ForegroundColor.Blue, 7);
}

TEST(Language, MatchesByPrefixAndThenWithFewerSubtags) {
  const auto best = [](std::initializer_list<AsciiView> candidates) {
    return SelectBestLanguage(";en;fr;en-US;de-DE", LanguageCodes::kRfc4646, candidates).value_or("none");
  };
  EXPECT_EQ(best({"en-US"}), "en-US");
  EXPECT_EQ(best({"fr-CA-x", "en"}), "fr");
  EXPECT_EQ(best({"", "it;fr", "de"}), "de-DE");
  EXPECT_EQ(best({"-", "english", "fr-"}), "none");
  EXPECT_EQ(SelectBestLanguage("engfra", LanguageCodes::kIso639, {"gfr", "fr"}), "fra");
  EXPECT_EQ(SelectBestLanguage("engfr", LanguageCodes::kIso639, {"", "fra"}), std::nullopt);
}

}  // namespace
