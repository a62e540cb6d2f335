#include "lib/services/graphic_print.h"

#include "lib/services/console.h"
#include "lib/services/protocol.h"
#include "uefi/hii_font.h"

namespace {

using Pixel = EFI_GRAPHICS_OUTPUT_BLT_PIXEL;

// Whether a console without graphics output may be drawn on through its forerunner.
constexpr bool PcdUgaDrawFallback = true;

// Blue, green and red of the text colours.
constexpr Pixel kTextAttributeColours[16] = {
    {0x00, 0x00, 0x00, 0}, {0x98, 0x00, 0x00, 0}, {0x00, 0x98, 0x00, 0}, {0x98, 0x98, 0x00, 0},
    {0x00, 0x00, 0x98, 0}, {0x98, 0x00, 0x98, 0}, {0x00, 0x98, 0x98, 0}, {0x98, 0x98, 0x98, 0},
    {0x10, 0x10, 0x10, 0}, {0xFF, 0x10, 0x10, 0}, {0x10, 0xFF, 0x10, 0}, {0xFF, 0xFF, 0x10, 0},
    {0x10, 0x10, 0xFF, 0}, {0xF0, 0x10, 0xFF, 0}, {0x10, 0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF, 0},
};

constexpr EFI_HII_OUT_FLAGS kOneClippedLine = EFI_HII_IGNORE_LINE_BREAK | EFI_HII_IGNORE_IF_NO_GLYPH |
                                              EFI_HII_OUT_FLAG_CLIP_CLEAN_X | EFI_HII_OUT_FLAG_CLIP_CLEAN_Y |
                                              EFI_HII_OUT_FLAG_CLIP;

// EFI_NOT_FOUND when no row was drawn.
Result<EFI_HII_ROW_INFO> Render(const GraphicTextStyle& style, const CHAR16* text, EFI_IMAGE_OUTPUT image,
                                EFI_HII_OUT_FLAGS flags) {
  const INT32 attribute = TRY(HandleProtocol<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL>(gST->ConsoleOutHandle))->Mode->Attribute;
  const auto* font = TRY(LocateProtocol<EFI_HII_FONT_PROTOCOL>());
  const EFI_FONT_DISPLAY_INFO display = {
      .ForegroundColor = style.foreground.value_or(kTextAttributeColours[attribute & 0xF]),
      .BackgroundColor = style.background.value_or(kTextAttributeColours[attribute >> 4 & 0xF]),
  };
  EFI_IMAGE_OUTPUT* target = &image;
  Owned<EFI_HII_ROW_INFO> rows;
  UINTN row_count = 0;
  TRY(font->StringToImage(font, flags, text, &display, &target, style.x, style.y, rows.Out(), &row_count, nullptr));
  if (row_count == 0 || !rows) return Error(EFI_NOT_FOUND);
  return *rows;
}

Result<EFI_HII_ROW_INFO> DrawOn(EFI_GRAPHICS_OUTPUT_PROTOCOL* screen, const GraphicTextStyle& style,
                                const CHAR16* text) {
  const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION& mode = *screen->Mode->Info;
  const EFI_IMAGE_OUTPUT image = {
      static_cast<UINT16>(mode.HorizontalResolution), static_cast<UINT16>(mode.VerticalResolution), {.Screen = screen}};
  return Render(style, text, image, kOneClippedLine | EFI_HII_DIRECT_TO_SCREEN);
}

Result<EFI_HII_ROW_INFO> DrawOn(EFI_UGA_DRAW_PROTOCOL* screen, const GraphicTextStyle& style, const CHAR16* text) {
  UINT32 width = 0;
  UINT32 height = 0;
  UINT32 depth = 0;
  UINT32 refresh_rate = 0;
  TRY(screen->GetMode(screen, &width, &height, &depth, &refresh_rate));
  Vector<Pixel> bitmap = TRY(Vector<Pixel>::WithSize(size_t{width} * height));
  const EFI_IMAGE_OUTPUT image = {static_cast<UINT16>(width), static_cast<UINT16>(height), {.Bitmap = bitmap.data()}};
  const EFI_HII_ROW_INFO row = TRY(Render(style, text, image, kOneClippedLine));
  TRY(screen->Blt(screen, bitmap.data(), EfiUgaBltBufferToVideo, style.x, style.y, style.x, style.y, row.LineWidth,
                  row.LineHeight, width * sizeof(Pixel)));
  return row;
}

Result<EFI_HII_ROW_INFO> ConsoleGraphicPrintWorker(const GraphicTextStyle& style, const CHAR16* text) {
  if (auto* screen = FindProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>(gST->ConsoleOutHandle)) {
    return DrawOn(screen, style, text);
  }
  if (!PcdUgaDrawFallback) return Error(EFI_UNSUPPORTED);
  return DrawOn(TRY(HandleProtocol<EFI_UGA_DRAW_PROTOCOL>(gST->ConsoleOutHandle)), style, text);
}

}  // namespace

size_t ConsoleGraphicPrintV(const GraphicTextStyle& style, TextView format, FormatArguments arguments) {
  CHAR16 text[PcdConsolePrintChars + 1];
  StrFormatV(text, format, arguments);
  const Result<EFI_HII_ROW_INFO> row = ConsoleGraphicPrintWorker(style, text);
  return row ? row->EndIndex - row->StartIndex + 1 : 0;
}
