// A bar of a hundred blocks at the foot of the graphics screen, with a title above it.
#pragma once

#include "bootvane/screen/bitmap.h"

namespace bootvane {

inline constexpr size_t kComplete = 100;

struct BarColours {
  static constexpr Pixel kWhite = {0xFF, 0xFF, 0xFF, 0xFF};

  Pixel title = kWhite;
  Pixel title_background = {};
  Pixel bar = kWhite;
};

// Adds the blocks from `previous` up to `percent`; 0 percent clears the area. EFI_UNSUPPORTED without graphics.
Result<void> DrawProgressBar(TextView title, size_t percent, size_t previous, const BarColours& colours = {});

}  // namespace bootvane
