// The HII image protocol: the bitmaps of a registered package list.
#pragma once

#include "uefi/graphics.h"
#include "uefi/hii.h"

// Stores, fetches and draws the images that belong to a package list, each named by the list's
// handle and an image id. Drawing takes either an image in memory or an id, and goes to a bitmap
// or straight to the screen.
inline constexpr EFI_GUID EFI_HII_IMAGE_PROTOCOL_GUID = "31a6406a-6bdf-4e46-b2a2-ebaa89c40920"_guid;

// Black pixels (0, 0, 0) of such an image are not drawn.
inline constexpr UINT32 EFI_IMAGE_TRANSPARENT = 0x01;

struct EFI_IMAGE_INPUT {
  UINT32 Flags;
  UINT16 Width;
  UINT16 Height;
  // Width * Height pixels, row by row without gaps: 10 by 4 takes 160 bytes.
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Bitmap;
};
static_assert(sizeof(EFI_IMAGE_INPUT) == 16);

struct EFI_IMAGE_OUTPUT {
  UINT16 Width;
  UINT16 Height;
  // Nothing in the struct tells which member is live. It follows from the call's flags: Screen
  // with EFI_HII_DIRECT_TO_SCREEN, else Bitmap.
  union {
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Bitmap;
    EFI_GRAPHICS_OUTPUT_PROTOCOL* Screen;
  } Image;
};
static_assert(sizeof(EFI_IMAGE_OUTPUT) == 16);

using EFI_HII_DRAW_FLAGS = UINT32;
inline constexpr EFI_HII_DRAW_FLAGS EFI_HII_DRAW_FLAG_CLIP = 0x01;
// With neither this nor the opaque flag, the image's own Flags decide on transparency.
inline constexpr EFI_HII_DRAW_FLAGS EFI_HII_DRAW_FLAG_FORCE_TRANS = 0x10;
inline constexpr EFI_HII_DRAW_FLAGS EFI_HII_DRAW_FLAG_FORCE_OPAQUE = 0x20;
inline constexpr UINT32 EFI_HII_DIRECT_TO_SCREEN = 0x80;  // also a flag of the font protocol

struct EFI_HII_IMAGE_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_HII_IMAGE_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* NewImage)(const EFI_HII_IMAGE_PROTOCOL* This, EFI_HII_HANDLE PackageList, EFI_IMAGE_ID* ImageId,
                               const EFI_IMAGE_INPUT* Image);
  // The callee allocates Image's Bitmap and the caller frees it.
  EFI_STATUS(EFIAPI* GetImage)(const EFI_HII_IMAGE_PROTOCOL* This, EFI_HII_HANDLE PackageList, EFI_IMAGE_ID ImageId,
                               EFI_IMAGE_INPUT* Image);
  EFI_STATUS(EFIAPI* SetImage)(const EFI_HII_IMAGE_PROTOCOL* This, EFI_HII_HANDLE PackageList, EFI_IMAGE_ID ImageId,
                               const EFI_IMAGE_INPUT* Image);
  EFI_STATUS(EFIAPI* DrawImage)(const EFI_HII_IMAGE_PROTOCOL* This, EFI_HII_DRAW_FLAGS Flags,
                                const EFI_IMAGE_INPUT* Image, EFI_IMAGE_OUTPUT** Blt, UINTN BltX, UINTN BltY);
  EFI_STATUS(EFIAPI* DrawImageId)(const EFI_HII_IMAGE_PROTOCOL* This, EFI_HII_DRAW_FLAGS Flags,
                                  EFI_HII_HANDLE PackageList, EFI_IMAGE_ID ImageId, EFI_IMAGE_OUTPUT** Blt, UINTN BltX,
                                  UINTN BltY);
};
static_assert(sizeof(EFI_HII_IMAGE_PROTOCOL) == 40);
