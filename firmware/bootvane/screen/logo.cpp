#include "bootvane/screen/logo.h"

#include <algorithm>

#include "bootvane/screen/canvas.h"
#include "lib/services/firmware_volume.h"
#include "lib/services/protocol.h"
#include "uefi/boot_platform.h"

namespace bootvane {
namespace {

struct Placement {
  BadgePlace place = BadgePlace::kCentre;
  UINTN x = 0;
  UINTN y = 0;
};

enum class Align : UINT8 { kStart, kMiddle, kEnd, kAboveMiddle };

struct Alignment {
  Align across;
  Align down;
};

Alignment AlignmentOf(BadgePlace place) {
  using enum Align;
  // In the order of BadgePlace.
  constexpr Alignment kAlignments[] = {
      {kStart, kStart}, {kMiddle, kStart}, {kEnd, kStart},    {kEnd, kMiddle},    {kEnd, kEnd},
      {kMiddle, kEnd},  {kStart, kEnd},    {kStart, kMiddle}, {kMiddle, kMiddle}, {kMiddle, kAboveMiddle},
  };
  const size_t index = std::to_underlying(place);
  return kAlignments[index < std::size(kAlignments) ? index : 0];
}

// Where an image begins along one axis. EFI_BAD_BUFFER_SIZE if that is off the screen.
Result<size_t> Position(Align align, size_t screen, size_t image, size_t margin) {
  constexpr size_t kGoldenSectionPerMille = 382;
  const auto less = [](size_t whole, size_t part) -> Result<size_t> {
    if (part > whole) return Error(EFI_BAD_BUFFER_SIZE);
    return whole - part;
  };
  switch (align) {
    case Align::kMiddle: return TRY(less(screen, image)) / 2;
    case Align::kEnd: return less(TRY(less(screen, image)), margin);
    case Align::kAboveMiddle: return less(screen * kGoldenSectionPerMille / 1000, image / 2);
    default: return margin;
  }
}

Rectangle Union(const Rectangle& first, const Rectangle& second) {
  const size_t x = std::min(first.x, second.x);
  const size_t y = std::min(first.y, second.y);
  return {x, y, std::max(first.x + first.width, second.x + second.width) - x,
          std::max(first.y + first.height, second.y + second.height) - y};
}

// The images drawn so far.
class Logo {
 public:
  explicit Logo(const Canvas& canvas) : canvas_(canvas) {}

  Result<void> Add(ByteSpan file, const Placement& placement) {
    Bitmap bitmap = TRY(BmpToBltBuffer(file));
    const Alignment alignment = AlignmentOf(placement.place);
    const size_t x = TRY(Position(alignment.across, canvas_.Width(), bitmap.width, placement.x));
    const size_t y = TRY(Position(alignment.down, canvas_.Height(), bitmap.height, placement.y));
    TRY(canvas_.Draw(bitmap, x, y));
    const Rectangle covered = {x, y, bitmap.width, bitmap.height};
    area_ = ++count_ == 1 ? covered : Union(area_, covered);
    picture_ = std::move(bitmap);
    return {};
  }

  // Several images are reported as one, with the screen between them.
  Result<void> Report() {
    auto* report = FindProtocol<BOOT_LOGO_REPORT_PROTOCOL>();
    if (report == nullptr || count_ == 0) return {};
    if (count_ > 1) picture_ = TRY(canvas_.Read(area_));
    return report->SetBootLogo(report, picture_.pixels.data(), area_.x, area_.y, area_.width, area_.height);
  }

 private:
  const Canvas& canvas_;
  size_t count_ = 0;
  Rectangle area_;
  Bitmap picture_;
};

void AddBadges(Logo& logo, BADGING_IMAGE_PROTOCOL& badging) {
  for (UINT32 instance = 0;;) {
    BadgeFormat format = {};
    Owned<UINT8> image;
    UINTN size = 0;
    Placement at;
    if (EFI_ERROR(badging.GetImage(&badging, &instance, &format, image.Out(), &size, &at.place, &at.x, &at.y))) return;
    if (format == BadgeFormat::kBmp) Ignore(logo.Add(BytesAt(image.Get(), size), at));
  }
}

}  // namespace

Result<void> ShowBootLogo(const EFI_GUID& logo_file) {
  const Canvas canvas = TRY(Canvas::OfConsole(true));
  gST->ConOut->EnableCursor(gST->ConOut, false);
  Logo logo(canvas);
  if (auto* badging = FindProtocol<BADGING_IMAGE_PROTOCOL>()) {
    AddBadges(logo, *badging);
  } else {
    const Result<Bytes> file = FvReadSectionAnywhere(logo_file, EFI_SECTION_RAW, 0);
    if (!file) return Error(EFI_UNSUPPORTED);
    TRY(logo.Add(*file, {}));
  }
  return logo.Report();
}

void ForgetBootLogo() {
  if (auto* report = FindProtocol<BOOT_LOGO_REPORT_PROTOCOL>()) report->SetBootLogo(report, nullptr, 0, 0, 0, 0);
}

}  // namespace bootvane
