#include "bootvane/screen/progress_bar.h"

#include "bootvane/screen/canvas.h"
#include "bootvane/settings.h"
#include "lib/services/graphic_print.h"
#include "uefi/hii.h"

namespace bootvane {

Result<void> DrawProgressBar(TextView title, size_t percent, size_t previous, const BarColours& colours) {
  // The screen is divided into bands, of which the bar takes the last but one.
  constexpr size_t kBands = 50;
  constexpr size_t kTitleHeight = EFI_GLYPH_HEIGHT + 1;

  if (percent > kComplete) return Error(EFI_INVALID_PARAMETER);
  const Canvas canvas = TRY(Canvas::OfConsole(PcdUgaFallback));
  const size_t block_width = canvas.Width() / kComplete;
  const size_t bar_y = canvas.Height() * (kBands - 2) / kBands;
  if (block_width == 0 || bar_y < kTitleHeight) return Error(EFI_UNSUPPORTED);
  const size_t title_y = bar_y - kTitleHeight;

  if (percent == 0) Ignore(canvas.Fill({0, title_y, canvas.Width(), canvas.Height() - title_y}, {}));
  for (size_t block = previous; block < percent; ++block) {
    Ignore(canvas.Fill({block * block_width, bar_y, block_width - 1, canvas.Height() / kBands}, colours.bar));
  }
  if (const size_t width = title.size() * EFI_GLYPH_WIDTH; width <= canvas.Width()) {
    ConsoleGraphicPrint({(canvas.Width() - width) / 2, title_y, colours.title, colours.title_background}, u"%s", title);
  }
  return {};
}

}  // namespace bootvane
