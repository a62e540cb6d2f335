// Unpacking data in the standard's compression format.
#pragma once

#include "uefi/base.h"

// Unpacks a compressed block in two steps: GetInfo reads the sizes from the source header, the
// caller allocates destination and scratch buffers of those sizes, and Decompress fills the
// destination, using scratch as working memory.
inline constexpr EFI_GUID EFI_DECOMPRESS_PROTOCOL_GUID = "d8117cfe-94a6-11d4-9a3a-0090273fc14d"_guid;

struct EFI_DECOMPRESS_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_DECOMPRESS_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* GetInfo)(EFI_DECOMPRESS_PROTOCOL* self, const void* source, UINT32 source_size,
                              UINT32* destination_size, UINT32* scratch_size);
  EFI_STATUS(EFIAPI* Decompress)(EFI_DECOMPRESS_PROTOCOL* self, const void* source, UINT32 source_size,
                                 void* destination, UINT32 destination_size, void* scratch, UINT32 scratch_size);
};
static_assert(sizeof(EFI_DECOMPRESS_PROTOCOL) == 16);
