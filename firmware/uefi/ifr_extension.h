// The GUID opcodes by which the setup pages mark labels, banners, a class and a subclass.
#pragma once

#include "uefi/ifr.h"

inline constexpr EFI_GUID IFR_EXTENSION_GUID = "0f0b1735-87a0-4193-b266-538c38af48ce"_guid;

// As the GUID or a class of a form set, it has the form set drawn as the front page.
inline constexpr EFI_GUID FRONT_PAGE_FORMSET_GUID = "9e0c30bc-3f06-4ba6-8288-09179b855dbe"_guid;

enum class IfrExtensionKind : UINT8 { kLabel = 0, kBanner = 1, kClass = 3, kSubclass = 4 };
enum class IfrBannerAlignment : UINT8 { kLeft = 0, kCentre = 1, kRight = 2 };

#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunaligned-access"  // their GUIDs are read with GuidEquals and GuidCopy

// A label, a class or a subclass. The head of a banner reads as one too.
struct [[gnu::packed]] IfrExtension {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  IfrExtensionKind Kind;
  UINT16 Number;
};
static_assert(sizeof(IfrExtension) == 21);

struct [[gnu::packed]] IfrBanner {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  IfrExtensionKind Kind;
  EFI_STRING_ID Title;
  UINT16 LineNumber;
  IfrBannerAlignment Alignment;
};
static_assert(sizeof(IfrBanner) == 24);

#pragma clang diagnostic pop
