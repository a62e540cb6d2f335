#include "board/core/firmware_volume.h"
#include "bootvane/boot_test.h"
#include "bootvane/screen/logo.h"
#include "bootvane/screen/progress_bar.h"
#include "tests/support/temporary_folder.h"
#include "uefi/boot_platform.h"

#include <fstream>

namespace bootvane {
namespace {

using Bmp = std::vector<UINT8>;
constexpr size_t kHeaderSize = 54;

// The palette's entry n has the blue n + 0x10.
Bmp MakeBmp(UINT32 width, UINT32 height, UINT16 depth, const Bmp& rows) {
  Bmp file = FromHex("424d");
  file.resize(kHeaderSize);
  for (int entry = 0; depth <= 8 && entry < 1 << depth; ++entry)
    file.insert(file.end(), {UINT8(entry + 0x10), 0, 0, 9});
  WriteAt(file, 10, static_cast<UINT32>(file.size()));
  file.insert(file.end(), rows.begin(), rows.end());
  WriteAt(file, 2, static_cast<UINT32>(file.size()));
  WriteAt(file, 14, UINT32{40});
  WriteAt(file, 18, width);
  WriteAt(file, 22, height);
  WriteAt(file, 28, depth);
  return file;
}

Bmp BlankBmp(UINT32 width, UINT32 height) { return MakeBmp(width, height, 8, Bmp(size_t{width} * height)); }

std::string Blues(const Bmp& file) {
  Bmp blues;
  for (const Pixel& pixel : (*BmpToBltBuffer(file)).pixels) blues.push_back(pixel.Blue);
  return ToHex(blues);
}

TEST(Bitmap, ReadsEachDepthFromTheBottomRowUpAndLeavesThePadding) {
  EXPECT_EQ(Blues(MakeBmp(9, 1, 1, FromHex("a0ffffff"))), "111011101010101011");
  EXPECT_EQ(Blues(MakeBmp(3, 2, 4, FromHex("123fffff456fffff"))), "141516111213");
  EXPECT_EQ(Blues(MakeBmp(1, 2, 8, FromHex("01ffffff80ffffff"))), "9011");
  EXPECT_EQ(ToHex(BytesOf(BmpToBltBuffer(MakeBmp(1, 2, 24, FromHex("010203ff040506ff")))->pixels)), "0405060001020300");
  EXPECT_EQ(Blues(MakeBmp(0, UINT32_MAX, 24, {})), "");
}

TEST(Bitmap, RefusesWhatIsInconsistentOrOfAnotherKind) {
  const auto status_with = [](size_t offset, auto value) {
    Bmp file = MakeBmp(1, 1, 24, Bmp(4));
    WriteAt(file, offset, value);
    return BmpToBltBuffer(file).Status();
  };
  EXPECT_EQ(status_with(0, 'b'), EFI_UNSUPPORTED);
  EXPECT_EQ(status_with(2, 59), EFI_INVALID_PARAMETER);
  EXPECT_EQ(status_with(10, 50), EFI_INVALID_PARAMETER);
  EXPECT_EQ(status_with(22, 2), EFI_INVALID_PARAMETER);
  EXPECT_EQ(status_with(28, UINT16{32}), EFI_UNSUPPORTED);
  EXPECT_EQ(status_with(30, 1), EFI_UNSUPPORTED);
  EXPECT_EQ(status_with(28, UINT16{8}), EFI_INVALID_PARAMETER) << "there is no room for a palette";
  EXPECT_EQ(BmpToBltBuffer(Bmp(kHeaderSize - 1)).Status(), EFI_INVALID_PARAMETER);
}

class ScreenTest : public BootFlowTest {
 protected:
  struct Badge {
    Bmp file;
    BadgePlace place;
    BadgeFormat format = BadgeFormat::kBmp;
  };

  ScreenTest() { Install(report_); }

  Log Show(std::vector<Badge> offered) {
    badges_ = std::move(offered);
    log.clear();
    const InstalledProtocol installed = *InstallProtocol(nullptr, badging_);
    const LeakCheck leak_check;
    EXPECT_TRUE(ShowBootLogo(BOOT_LOGO_FILE_GUID));
    return log;
  }

 private:
  static inline std::vector<Badge> badges_;
  // Each badge keeps 10 pixels from the side, and 20 from the top or bottom.
  BADGING_IMAGE_PROTOCOL badging_ = {[](BADGING_IMAGE_PROTOCOL*, UINT32* instance, BadgeFormat* format, UINT8** image,
                                        UINTN* size, BadgePlace* place, UINTN* x, UINTN* y) EFIAPI -> EFI_STATUS {
    if (*instance == badges_.size()) return EFI_NOT_FOUND;
    const Badge& badge = badges_[(*instance)++];
    *image = Bytes::Copy(badge.file)->Release();
    std::tie(*format, *size, *place, *x, *y) = std::tuple(badge.format, badge.file.size(), badge.place, 10U, 20U);
    return EFI_SUCCESS;
  }};
  BOOT_LOGO_REPORT_PROTOCOL report_ = {
      [](BOOT_LOGO_REPORT_PROTOCOL*, const Pixel*, UINTN x, UINTN y, UINTN width, UINTN height)
          EFIAPI -> EFI_STATUS { return Note("logo %d,%d %dx%d", x, y, width, height), EFI_SUCCESS; }};
};

TEST_F(ScreenTest, TheLogoOfAVolumeIsCentred) {
  EXPECT_EQ(ShowBootLogo(BOOT_LOGO_FILE_GUID).Status(), EFI_UNSUPPORTED);
  AddGraphics();
  EXPECT_EQ(ShowBootLogo(BOOT_LOGO_FILE_GUID).Status(), EFI_UNSUPPORTED);

  const TemporaryFolder folder;
  const Bmp logo = BlankBmp(200, 100);
  std::ofstream(folder.path() / "logo") << std::string(logo.begin(), logo.end());
  std::vector<board::VolumeFile> files(1);
  files[0] = {.guid = BOOT_LOGO_FILE_GUID, .type = EFI_FV_FILETYPE_FREEFORM};
  if (auto section = board::MappedFile::Open(folder.path() / "logo")) {
    files[0].raw_sections.push_back(*std::move(section));
  }
  board::AddDevice<board::FirmwareVolume>(std::move(files));
  EXPECT_TRUE(ShowBootLogo(BOOT_LOGO_FILE_GUID));
  EXPECT_EQ(log, (Log{"draw 300,250 200x100", "logo 300,250 200x100"}));
}

TEST_F(ScreenTest, BadgesGoToTheirPlaces) {
  AddGraphics();
  UINT32 place = 0;
  for (const std::string corner : {"10,20", "300,20", "590,20", "590,250", "590,480", "300,480", "10,480", "10,250",
                                   "300,250", "300,179", "10,20"}) {
    EXPECT_EQ(Show({{BlankBmp(200, 100), BadgePlace{place++}}}).at(0), "draw " + corner + " 200x100");
  }
}

TEST_F(ScreenTest, SeveralBadgesAreReportedAsOneAndBadOnesAreSkipped) {
  AddGraphics();
  EXPECT_EQ(Show({{BlankBmp(8, 4), BadgePlace::kCentre},
                  {BlankBmp(4, 4), BadgePlace::kTop, BadgeFormat{1}},
                  {Bmp(9), BadgePlace::kTop},
                  {BlankBmp(804, 1), BadgePlace::kTop},
                  {BlankBmp(4, 4), BadgePlace::kTopLeft}}),
            (Log{"draw 396,298 8x4", "draw 10,20 4x4", "read 10,20 394x282", "logo 10,20 394x282"}));
}

TEST_F(ScreenTest, TheBarClearsItsAreaAndAddsBlocks) {
  EXPECT_EQ(DrawProgressBar(u"Title", 0, 0).Status(), EFI_UNSUPPORTED);
  AddGraphics();
  EXPECT_EQ(DrawProgressBar(u"Title", 101, 0).Status(), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(DrawProgressBar(u"Title", 0, 0));
  EXPECT_TRUE(DrawProgressBar(std::u16string(101, 'w'), 42, 40));
  EXPECT_EQ(log, (Log{"fill 0,556 800x44", "text 380,556 Title", "fill 320,576 7x12", "fill 328,576 7x12"}));
}

TEST_F(ScreenTest, TheForerunnerOfGraphicsOutputServesToo) {
  EFI_UGA_DRAW_PROTOCOL uga = {.GetMode = [](EFI_UGA_DRAW_PROTOCOL*, UINT32* width, UINT32* height, UINT32*, UINT32*)
                                              EFIAPI -> EFI_STATUS { return *width = *height = 100, EFI_SUCCESS; },
                               .Blt = [](EFI_UGA_DRAW_PROTOCOL*, Pixel*, EFI_UGA_BLT_OPERATION operation, UINTN, UINTN,
                                         UINTN x, UINTN y, UINTN, UINTN, UINTN delta) EFIAPI -> EFI_STATUS {
                                 return Note("uga %d at %d,%d by %d", operation, x, y, delta), EFI_SUCCESS;
                               }};
  Install(uga, gST->ConsoleOutHandle);
  EXPECT_EQ(Show({{BlankBmp(4, 2), BadgePlace::kCentre}}), (Log{"uga 2 at 48,49 by 16", "logo 48,49 4x2"}));
}

}  // namespace
}  // namespace bootvane
