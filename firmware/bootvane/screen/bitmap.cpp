#include "bootvane/screen/bitmap.h"

namespace bootvane {
namespace {

constexpr UINT16 kSignature = 0x4D42;  // "BM"
constexpr UINT32 kInfoHeaderSize = 40;
constexpr size_t kTrueColourDepth = 24;
constexpr size_t kBitsPerByte = 8;

struct [[gnu::packed]] BmpHeader {
  UINT16 signature;
  UINT32 file_size;
  UINT32 reserved;
  UINT32 pixel_offset;
  UINT32 info_size;
  UINT32 width;
  UINT32 height;
  UINT16 planes;
  UINT16 depth;
  UINT32 compression;
  UINT32 unused[5];
};
static_assert(sizeof(BmpHeader) == 54);

bool HasPalette(size_t depth) { return depth == 1 || depth == 4 || depth == 8; }

// Rows are padded to whole 32-bit words.
size_t RowSize(const BmpHeader& header) {
  constexpr size_t kBitsPerWord = 32;
  return (size_t{header.width} * header.depth + kBitsPerWord - 1) / kBitsPerWord * sizeof(UINT32);
}

bool SizesAgree(const BmpHeader& header, size_t file_size) {
  const size_t palette_size = HasPalette(header.depth) ? sizeof(Pixel) << header.depth : 0;
  size_t pixels_size = 0;
  return !__builtin_mul_overflow(RowSize(header), size_t{header.height}, &pixels_size) &&
         header.file_size == file_size && header.pixel_offset >= sizeof header + palette_size &&
         header.pixel_offset <= file_size && file_size - header.pixel_offset == pixels_size;
}

// The blue, green and red of one pixel. Several pixels in a byte begin at its high end.
ByteSpan ColourAt(ByteSpan row, size_t x, size_t depth, ByteSpan palette) {
  const size_t bit = x * depth;
  if (depth == kTrueColourDepth) return row.subspan(bit / kBitsPerByte);
  const size_t index = row[bit / kBitsPerByte] >> (kBitsPerByte - depth - bit % kBitsPerByte) & ((1U << depth) - 1);
  return palette.subspan(index * sizeof(Pixel));
}

}  // namespace

Result<Bitmap> BmpToBltBuffer(ByteSpan file) {
  if (file.size() < sizeof(BmpHeader)) return Error(EFI_INVALID_PARAMETER);
  const auto header = TRY(ReadAt<BmpHeader>(file));
  if (header.signature != kSignature || header.compression != 0 || header.info_size != kInfoHeaderSize) {
    return Error(EFI_UNSUPPORTED);
  }
  if (!SizesAgree(header, file.size())) return Error(EFI_INVALID_PARAMETER);
  if (!HasPalette(header.depth) && header.depth != kTrueColourDepth) return Error(EFI_UNSUPPORTED);

  Bitmap bitmap = {.width = header.width, .height = header.height};
  TRY(bitmap.pixels.Resize(bitmap.width * bitmap.height));
  if (bitmap.pixels.empty()) return bitmap;
  const ByteSpan palette = file.subspan(sizeof header);
  ByteReader rows(file.subspan(header.pixel_offset));
  for (size_t y = bitmap.height; y-- > 0;) {
    const ByteSpan row = TRY(rows.ReadBytes(RowSize(header)));
    for (size_t x = 0; x < bitmap.width; ++x) {
      const ByteSpan colour = ColourAt(row, x, header.depth, palette);
      bitmap.pixels[y * bitmap.width + x] = {colour[0], colour[1], colour[2], 0};
    }
  }
  return bitmap;
}

}  // namespace bootvane
