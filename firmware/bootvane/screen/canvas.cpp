#include "bootvane/screen/canvas.h"

#include "lib/services/protocol.h"

namespace bootvane {

Result<Canvas> Canvas::OfConsole(bool may_use_uga) {
  Canvas canvas;
  canvas.graphics_ = FindProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>(gST->ConsoleOutHandle);
  if (canvas.graphics_ != nullptr) {
    canvas.width_ = canvas.graphics_->Mode->Info->HorizontalResolution;
    canvas.height_ = canvas.graphics_->Mode->Info->VerticalResolution;
    return canvas;
  }
  canvas.uga_ = may_use_uga ? FindProtocol<EFI_UGA_DRAW_PROTOCOL>(gST->ConsoleOutHandle) : nullptr;
  UINT32 depth = 0;
  UINT32 refresh_rate = 0;
  if (canvas.uga_ == nullptr ||
      EFI_ERROR(canvas.uga_->GetMode(canvas.uga_, &canvas.width_, &canvas.height_, &depth, &refresh_rate))) {
    return Error(EFI_UNSUPPORTED);
  }
  return canvas;
}

Result<void> Canvas::Fill(const Rectangle& area, Pixel colour) const {
  return Transfer(EfiBltVideoFill, &colour, area);
}

Result<void> Canvas::Draw(Bitmap& bitmap, size_t x, size_t y) const {
  return Transfer(EfiBltBufferToVideo, bitmap.pixels.data(), {x, y, bitmap.width, bitmap.height});
}

Result<Bitmap> Canvas::Read(const Rectangle& area) const {
  size_t count = 0;
  if (__builtin_mul_overflow(area.width, area.height, &count)) return Error(EFI_UNSUPPORTED);
  Bitmap bitmap = {area.width, area.height, TRY(Vector<Pixel>::WithSize(count))};
  TRY(Transfer(EfiBltVideoToBltBuffer, bitmap.pixels.data(), area));
  return bitmap;
}

Result<void> Canvas::Transfer(EFI_GRAPHICS_OUTPUT_BLT_OPERATION operation, Pixel* pixels, const Rectangle& area) const {
  const bool is_read = operation == EfiBltVideoToBltBuffer;
  const Rectangle from = is_read ? area : Rectangle();
  const Rectangle to = is_read ? Rectangle() : area;
  const size_t row_size = area.width * sizeof(Pixel);
  if (graphics_ != nullptr) {
    return graphics_->Blt(graphics_, pixels, operation, from.x, from.y, to.x, to.y, area.width, area.height, row_size);
  }
  // Both number their operations alike.
  return uga_->Blt(uga_, pixels, static_cast<EFI_UGA_BLT_OPERATION>(operation), from.x, from.y, to.x, to.y, area.width,
                   area.height, row_size);
}

}  // namespace bootvane
