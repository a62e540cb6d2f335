// The HII font protocol: text drawn as pixels, into a bitmap or onto the screen.
#pragma once

#include "uefi/hii_image.h"

// Turns text into pixels, from a string in memory, a string id or a single character. The caller
// describes font and colours in a display info record, and chooses by flags how to clip and wrap
// and whether the target is a bitmap or the screen. The drawing calls can also report where each
// row fell, which lets a caller lay out or measure text.
inline constexpr EFI_GUID EFI_HII_FONT_PROTOCOL_GUID = "e9ca4775-8657-47fc-97e7-7ed65a084324"_guid;

using EFI_FONT_HANDLE = void*;

using EFI_HII_OUT_FLAGS = UINT32;
inline constexpr EFI_HII_OUT_FLAGS EFI_HII_OUT_FLAG_CLIP = 0x01;
inline constexpr EFI_HII_OUT_FLAGS EFI_HII_OUT_FLAG_WRAP = 0x02;
// This and the next flag refine clipping by leaving out partly visible rows or columns, and mean
// nothing without EFI_HII_OUT_FLAG_CLIP.
inline constexpr EFI_HII_OUT_FLAGS EFI_HII_OUT_FLAG_CLIP_CLEAN_Y = 0x04;
inline constexpr EFI_HII_OUT_FLAGS EFI_HII_OUT_FLAG_CLIP_CLEAN_X = 0x08;
inline constexpr EFI_HII_OUT_FLAGS EFI_HII_OUT_FLAG_TRANSPARENT = 0x10;
inline constexpr EFI_HII_OUT_FLAGS EFI_HII_IGNORE_IF_NO_GLYPH = 0x20;
inline constexpr EFI_HII_OUT_FLAGS EFI_HII_IGNORE_LINE_BREAK = 0x40;

struct EFI_HII_ROW_INFO {
  UINTN StartIndex;
  // Index of the row's last character, not one past it: a first row "ab" has 0 and 1.
  UINTN EndIndex;
  UINTN LineHeight;
  UINTN LineWidth;
  UINTN BaselineOffset;
};
static_assert(sizeof(EFI_HII_ROW_INFO) == 40);

using EFI_FONT_INFO_MASK = UINT32;
// A set bit means that the system's value is used and the matching field of the display info is
// ignored.
inline constexpr EFI_FONT_INFO_MASK EFI_FONT_INFO_SYS_FONT = 0x01;
inline constexpr EFI_FONT_INFO_MASK EFI_FONT_INFO_SYS_SIZE = 0x02;
inline constexpr EFI_FONT_INFO_MASK EFI_FONT_INFO_SYS_STYLE = 0x04;
inline constexpr EFI_FONT_INFO_MASK EFI_FONT_INFO_SYS_FORE_COLOR = 0x10;
inline constexpr EFI_FONT_INFO_MASK EFI_FONT_INFO_SYS_BACK_COLOR = 0x20;

struct EFI_FONT_DISPLAY_INFO {
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL ForegroundColor;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL BackgroundColor;
  EFI_FONT_INFO_MASK FontInfoMask;
  // Has to stay last, because the name runs on past the struct. The name starts at offset 18, so
  // "Ab" with its terminator needs 24 bytes, not sizeof's 20.
  EFI_FONT_INFO FontInfo;
};
static_assert(sizeof(EFI_FONT_DISPLAY_INFO) == 20);

struct EFI_HII_FONT_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_HII_FONT_PROTOCOL_GUID;

  // If *Blt is null the callee allocates the bitmap, and the caller frees it along with the row
  // array. Otherwise the text is drawn over what is there.
  EFI_STATUS(EFIAPI* StringToImage)(const EFI_HII_FONT_PROTOCOL* This, EFI_HII_OUT_FLAGS Flags, const CHAR16* String,
                                    const EFI_FONT_DISPLAY_INFO* StringInfo, EFI_IMAGE_OUTPUT** Blt, UINTN BltX,
                                    UINTN BltY, EFI_HII_ROW_INFO** RowInfoArray, UINTN* RowInfoArraySize,
                                    UINTN* ColumnInfoArray);
  EFI_STATUS(EFIAPI* StringIdToImage)(const EFI_HII_FONT_PROTOCOL* This, EFI_HII_OUT_FLAGS Flags,
                                      EFI_HII_HANDLE PackageList, EFI_STRING_ID StringId, const CHAR8* Language,
                                      const EFI_FONT_DISPLAY_INFO* StringInfo, EFI_IMAGE_OUTPUT** Blt, UINTN BltX,
                                      UINTN BltY, EFI_HII_ROW_INFO** RowInfoArray, UINTN* RowInfoArraySize,
                                      UINTN* ColumnInfoArray);
  EFI_STATUS(EFIAPI* GetGlyph)(const EFI_HII_FONT_PROTOCOL* This, CHAR16 Char, const EFI_FONT_DISPLAY_INFO* StringInfo,
                               EFI_IMAGE_OUTPUT** Blt, UINTN* Baseline);
  // FontHandle works as a cursor: start it at null and pass it back to get the next match.
  EFI_STATUS(EFIAPI* GetFontInfo)(const EFI_HII_FONT_PROTOCOL* This, EFI_FONT_HANDLE* FontHandle,
                                  const EFI_FONT_DISPLAY_INFO* StringInfoIn, EFI_FONT_DISPLAY_INFO** StringInfoOut,
                                  const CHAR16* String);
};
static_assert(sizeof(EFI_HII_FONT_PROTOCOL) == 32);
