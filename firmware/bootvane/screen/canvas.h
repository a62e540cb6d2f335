// The console's screen as pixels, through graphics output or its forerunner.
#pragma once

#include "bootvane/screen/bitmap.h"

namespace bootvane {

struct Rectangle {
  size_t x = 0;
  size_t y = 0;
  size_t width = 0;
  size_t height = 0;
};

class Canvas {
 public:
  // EFI_UNSUPPORTED for a console that has only text.
  static Result<Canvas> OfConsole(bool may_use_uga);

  size_t Width() const { return width_; }
  size_t Height() const { return height_; }

  Result<void> Fill(const Rectangle& area, Pixel colour) const;
  Result<void> Draw(Bitmap& bitmap, size_t x, size_t y) const;
  Result<Bitmap> Read(const Rectangle& area) const;

 private:
  Result<void> Transfer(EFI_GRAPHICS_OUTPUT_BLT_OPERATION operation, Pixel* pixels, const Rectangle& area) const;

  EFI_GRAPHICS_OUTPUT_PROTOCOL* graphics_ = nullptr;
  EFI_UGA_DRAW_PROTOCOL* uga_ = nullptr;
  UINT32 width_ = 0;
  UINT32 height_ = 0;
};

}  // namespace bootvane
