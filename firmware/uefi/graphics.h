// Graphics: the output protocol, its forerunner UGA, and a display's EDID data.
#pragma once

#include "uefi/base.h"

// Describes how code learns a display's modes, draws on it and reads its identification data. Each
// protocol is a table or record that the firmware publishes under the GUID its kGuid names. With
// the output protocol a caller reads Mode for the current state, tries numbers with QueryMode,
// switches with SetMode and draws with Blt, while the UGA table works from a width, height, depth
// and refresh rate instead of mode numbers. The size assertions guard the layouts, since the
// firmware on the other side is a separate binary and a shifted field would be read as another.
struct EFI_PIXEL_BITMASK {
  UINT32 RedMask;
  UINT32 GreenMask;
  UINT32 BlueMask;
  UINT32 ReservedMask;
};
static_assert(sizeof(EFI_PIXEL_BITMASK) == 16);

enum EFI_GRAPHICS_PIXEL_FORMAT : UINT32 {
  PixelRedGreenBlueReserved8BitPerColor,
  PixelBlueGreenRedReserved8BitPerColor,
  PixelBitMask,
  // There is no linear frame buffer to write to in this format, so drawing has to go through Blt.
  PixelBltOnly,
  PixelFormatMax,
};

struct EFI_GRAPHICS_OUTPUT_MODE_INFORMATION {
  UINT32 Version;
  UINT32 HorizontalResolution;
  UINT32 VerticalResolution;
  EFI_GRAPHICS_PIXEL_FORMAT PixelFormat;
  // Holds meaning only when PixelFormat is PixelBitMask.
  EFI_PIXEL_BITMASK PixelInformation;
  // The row stride, which may exceed HorizontalResolution: pixel (x, y) is at index y *
  // PixelsPerScanLine + x. With 1366 visible and 1376 per line, row 1 starts at 1376.
  UINT32 PixelsPerScanLine;
};
static_assert(sizeof(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION) == 36);

struct EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE {
  // A count, so valid mode numbers run from 0 to MaxMode - 1.
  UINT32 MaxMode;
  UINT32 Mode;
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* Info;
  UINTN SizeOfInfo;
  EFI_PHYSICAL_ADDRESS FrameBufferBase;
  UINTN FrameBufferSize;
};
static_assert(sizeof(EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE) == 40);

struct EFI_GRAPHICS_OUTPUT_BLT_PIXEL {
  UINT8 Blue;
  UINT8 Green;
  UINT8 Red;
  UINT8 Reserved;
};
static_assert(sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL) == 4);

enum EFI_GRAPHICS_OUTPUT_BLT_OPERATION : UINT32 {
  EfiBltVideoFill,
  EfiBltVideoToBltBuffer,
  EfiBltBufferToVideo,
  EfiBltVideoToVideo,
  EfiGraphicsOutputBltOperationMax,
};

inline constexpr EFI_GUID EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID = "9042a9de-23dc-4a38-96fb-7aded080516a"_guid;

struct EFI_GRAPHICS_OUTPUT_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID;

  // The callee allocates info from pool, and the caller has to free it.
  EFI_STATUS(EFIAPI* QueryMode)(EFI_GRAPHICS_OUTPUT_PROTOCOL* self, UINT32 mode, UINTN* info_size,
                                EFI_GRAPHICS_OUTPUT_MODE_INFORMATION** info);
  EFI_STATUS(EFIAPI* SetMode)(EFI_GRAPHICS_OUTPUT_PROTOCOL* self, UINT32 mode);
  // delta is the buffer's row length in bytes, or 0 if rows are exactly width pixels. To draw part
  // of a 100-pixel-wide buffer, pass 400.
  EFI_STATUS(EFIAPI* Blt)(EFI_GRAPHICS_OUTPUT_PROTOCOL* self, EFI_GRAPHICS_OUTPUT_BLT_PIXEL* buffer,
                          EFI_GRAPHICS_OUTPUT_BLT_OPERATION operation, UINTN source_x, UINTN source_y,
                          UINTN destination_x, UINTN destination_y, UINTN width, UINTN height, UINTN delta);
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE* Mode;
};
static_assert(sizeof(EFI_GRAPHICS_OUTPUT_PROTOCOL) == 32);

using EFI_UGA_PIXEL = EFI_GRAPHICS_OUTPUT_BLT_PIXEL;

// The numbering matches the output protocol's first four operations, but the types are distinct
// and need a cast.
enum EFI_UGA_BLT_OPERATION : UINT32 {
  EfiUgaVideoFill,
  EfiUgaVideoToBltBuffer,
  EfiUgaBltBufferToVideo,
  EfiUgaVideoToVideo
};

inline constexpr EFI_GUID EFI_UGA_DRAW_PROTOCOL_GUID = "982c298b-f4fa-41cb-b838-77aa688fb839"_guid;

struct EFI_UGA_DRAW_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_UGA_DRAW_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* GetMode)(EFI_UGA_DRAW_PROTOCOL* self, UINT32* width, UINT32* height, UINT32* color_depth,
                              UINT32* refresh_rate);
  EFI_STATUS(EFIAPI* SetMode)(EFI_UGA_DRAW_PROTOCOL* self, UINT32 width, UINT32 height, UINT32 color_depth,
                              UINT32 refresh_rate);
  EFI_STATUS(EFIAPI* Blt)(EFI_UGA_DRAW_PROTOCOL* self, EFI_UGA_PIXEL* buffer, EFI_UGA_BLT_OPERATION operation,
                          UINTN source_x, UINTN source_y, UINTN destination_x, UINTN destination_y, UINTN width,
                          UINTN height, UINTN delta);
};
static_assert(sizeof(EFI_UGA_DRAW_PROTOCOL) == 24);

inline constexpr EFI_GUID EFI_EDID_DISCOVERED_PROTOCOL_GUID = "1c0c34f6-d380-41fa-a049-8ad06c1a66aa"_guid;

struct EFI_EDID_DISCOVERED_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_EDID_DISCOVERED_PROTOCOL_GUID;

  // If this is 0 there is no EDID to read, so check it before following Edid.
  UINT32 SizeOfEdid;
  UINT8* Edid;
};
static_assert(sizeof(EFI_EDID_DISCOVERED_PROTOCOL) == 16);

inline constexpr EFI_GUID EFI_EDID_ACTIVE_PROTOCOL_GUID = "bd8c1056-9f36-44ec-92a8-a6337f817986"_guid;

// Laid out like the discovered record, but a type of its own so that it has its own kGuid. It
// holds the EDID in force, which may be an override and not what the display reported.
struct EFI_EDID_ACTIVE_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_EDID_ACTIVE_PROTOCOL_GUID;

  UINT32 SizeOfEdid;
  UINT8* Edid;
};
static_assert(sizeof(EFI_EDID_ACTIVE_PROTOCOL) == 16);
