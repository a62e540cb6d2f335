// The Human Interface Infrastructure's packages: package lists, string packages with their blocks, and simple fonts.
#pragma once

#include "uefi/base.h"

using EFI_HII_HANDLE = void*;
using EFI_STRING = CHAR16*;
using EFI_STRING_ID = UINT16;
using EFI_IMAGE_ID = UINT16;
using EFI_ANIMATION_ID = UINT16;
using EFI_FORM_ID = UINT16;
using EFI_QUESTION_ID = UINT16;
using EFI_VARSTORE_ID = UINT16;
using EFI_DEFAULT_ID = UINT16;

// Packages lie back to back in a list, so none of these records is aligned.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunaligned-access"  // their GUIDs are read with GuidEquals and GuidCopy

struct [[gnu::packed]] EFI_HII_PACKAGE_LIST_HEADER {
  EFI_GUID PackageListGuid;
  UINT32 PackageLength;  // of the whole list, with this header and the end package
};
static_assert(sizeof(EFI_HII_PACKAGE_LIST_HEADER) == 20);

struct [[gnu::packed]] EFI_HII_PACKAGE_HEADER {
  UINT32 Length : 24;  // with this header
  UINT32 Type : 8;
};
static_assert(sizeof(EFI_HII_PACKAGE_HEADER) == 4);

inline constexpr UINT8 EFI_HII_PACKAGE_TYPE_ALL = 0x00;
inline constexpr UINT8 EFI_HII_PACKAGE_TYPE_GUID = 0x01;
inline constexpr UINT8 EFI_HII_PACKAGE_FORMS = 0x02;
inline constexpr UINT8 EFI_HII_PACKAGE_STRINGS = 0x04;
inline constexpr UINT8 EFI_HII_PACKAGE_FONTS = 0x05;
inline constexpr UINT8 EFI_HII_PACKAGE_IMAGES = 0x06;
inline constexpr UINT8 EFI_HII_PACKAGE_SIMPLE_FONTS = 0x07;
inline constexpr UINT8 EFI_HII_PACKAGE_DEVICE_PATH = 0x08;
inline constexpr UINT8 EFI_HII_PACKAGE_KEYBOARD_LAYOUT = 0x09;
inline constexpr UINT8 EFI_HII_PACKAGE_ANIMATIONS = 0x0A;
inline constexpr UINT8 EFI_HII_PACKAGE_END = 0xDF;
inline constexpr UINT8 EFI_HII_PACKAGE_TYPE_SYSTEM_BEGIN = 0xE0;
inline constexpr UINT8 EFI_HII_PACKAGE_TYPE_SYSTEM_END = 0xFF;

struct [[gnu::packed]] EFI_HII_GUID_PACKAGE_HDR {
  EFI_HII_PACKAGE_HEADER Header;
  EFI_GUID Guid;
};
static_assert(sizeof(EFI_HII_GUID_PACKAGE_HDR) == 20);

struct [[gnu::packed]] EFI_HII_STRING_PACKAGE_HDR {
  EFI_HII_PACKAGE_HEADER Header;
  UINT32 HdrSize;
  UINT32 StringInfoOffset;
  CHAR16 LanguageWindow[16];
  EFI_STRING_ID LanguageName;
  CHAR8 Language[1];  // runs on to its terminator
};
static_assert(offsetof(EFI_HII_STRING_PACKAGE_HDR, Language) == 46);

// A string package's blocks each begin with one of these bytes. Strings are numbered from 1 in the order they appear.
inline constexpr UINT8 EFI_HII_SIBT_END = 0x00;
inline constexpr UINT8 EFI_HII_SIBT_STRING_SCSU = 0x10;
inline constexpr UINT8 EFI_HII_SIBT_STRING_SCSU_FONT = 0x11;
inline constexpr UINT8 EFI_HII_SIBT_STRINGS_SCSU = 0x12;
inline constexpr UINT8 EFI_HII_SIBT_STRINGS_SCSU_FONT = 0x13;
inline constexpr UINT8 EFI_HII_SIBT_STRING_UCS2 = 0x14;
inline constexpr UINT8 EFI_HII_SIBT_STRING_UCS2_FONT = 0x15;
inline constexpr UINT8 EFI_HII_SIBT_STRINGS_UCS2 = 0x16;
inline constexpr UINT8 EFI_HII_SIBT_STRINGS_UCS2_FONT = 0x17;
inline constexpr UINT8 EFI_HII_SIBT_DUPLICATE = 0x20;
inline constexpr UINT8 EFI_HII_SIBT_SKIP2 = 0x21;
inline constexpr UINT8 EFI_HII_SIBT_SKIP1 = 0x22;
inline constexpr UINT8 EFI_HII_SIBT_EXT1 = 0x30;
inline constexpr UINT8 EFI_HII_SIBT_EXT2 = 0x31;
inline constexpr UINT8 EFI_HII_SIBT_EXT4 = 0x32;
inline constexpr UINT8 EFI_HII_SIBT_FONT = 0x40;

inline constexpr UINT8 EFI_GLYPH_NON_SPACING = 0x01;
inline constexpr UINT8 EFI_GLYPH_WIDE = 0x02;
inline constexpr UINTN EFI_GLYPH_HEIGHT = 19;
inline constexpr UINTN EFI_GLYPH_WIDTH = 8;

struct [[gnu::packed]] EFI_NARROW_GLYPH {
  CHAR16 UnicodeWeight;
  UINT8 Attributes;
  UINT8 GlyphCol1[EFI_GLYPH_HEIGHT];
};
static_assert(sizeof(EFI_NARROW_GLYPH) == 22);

struct [[gnu::packed]] EFI_WIDE_GLYPH {
  CHAR16 UnicodeWeight;
  UINT8 Attributes;
  UINT8 GlyphCol1[EFI_GLYPH_HEIGHT];
  UINT8 GlyphCol2[EFI_GLYPH_HEIGHT];
  UINT8 Pad[3];
};
static_assert(sizeof(EFI_WIDE_GLYPH) == 44);

// The narrow glyphs follow, then the wide ones.
struct [[gnu::packed]] EFI_HII_SIMPLE_FONT_PACKAGE_HDR {
  EFI_HII_PACKAGE_HEADER Header;
  UINT16 NumberOfNarrowGlyphs;
  UINT16 NumberOfWideGlyphs;
};
static_assert(sizeof(EFI_HII_SIMPLE_FONT_PACKAGE_HDR) == 8);

struct [[gnu::packed]] EFI_HII_GLYPH_INFO {
  UINT16 Width;
  UINT16 Height;
  INT16 OffsetX;
  INT16 OffsetY;
  INT16 AdvanceX;
};
static_assert(sizeof(EFI_HII_GLYPH_INFO) == 10);

// The key descriptors follow, then the layout's descriptions.
struct [[gnu::packed]] EFI_HII_KEYBOARD_LAYOUT {
  UINT16 LayoutLength;
  EFI_GUID Guid;
  UINT32 LayoutDescriptorStringOffset;
  UINT8 DescriptorCount;
};
static_assert(sizeof(EFI_HII_KEYBOARD_LAYOUT) == 23);

#pragma clang diagnostic pop

using EFI_HII_FONT_STYLE = UINT32;

struct EFI_FONT_INFO {
  EFI_HII_FONT_STYLE FontStyle;
  UINT16 FontSize;
  CHAR16 FontName[1];  // runs on to its terminator
};
static_assert(sizeof(EFI_FONT_INFO) == 8);

// On the handle of an image that carries a package list as a resource. The interface is the list itself.
inline constexpr EFI_GUID EFI_HII_PACKAGE_LIST_PROTOCOL_GUID = "6a1ee763-d47a-43b4-aabe-ef1de2ab56fc"_guid;

struct EFI_HII_PACKAGE_LIST_PROTOCOL : EFI_HII_PACKAGE_LIST_HEADER {
  static constexpr const EFI_GUID& kGuid = EFI_HII_PACKAGE_LIST_PROTOCOL_GUID;
};
