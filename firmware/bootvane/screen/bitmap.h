// The reader of BMP files: uncompressed, with 1, 4, 8 or 24 bits for a pixel.
#pragma once

#include "lib/base/bytes.h"
#include "uefi/graphics.h"

namespace bootvane {

using Pixel = EFI_GRAPHICS_OUTPUT_BLT_PIXEL;

struct Bitmap {
  size_t width = 0;
  size_t height = 0;
  // The top row first.
  Vector<Pixel> pixels = {};
};

// EFI_UNSUPPORTED for another kind of file, EFI_INVALID_PARAMETER for one whose sizes don't agree.
Result<Bitmap> BmpToBltBuffer(ByteSpan file);

}  // namespace bootvane
