// Block devices, by block and by byte.
#pragma once

#include "uefi/base.h"

struct EFI_BLOCK_IO_MEDIA {
  UINT32 MediaId;
  BOOLEAN RemovableMedia;
  BOOLEAN MediaPresent;
  BOOLEAN LogicalPartition;
  BOOLEAN ReadOnly;
  BOOLEAN WriteCaching;
  UINT32 BlockSize;
  UINT32 IoAlign;
  EFI_LBA LastBlock;
  EFI_LBA LowestAlignedLba;  // from revision 2 on
  UINT32 LogicalBlocksPerPhysicalBlock;
  UINT32 OptimalTransferLengthGranularity;  // from revision 3 on
};
static_assert(sizeof(EFI_BLOCK_IO_MEDIA) == 48);

inline constexpr UINT64 EFI_BLOCK_IO_PROTOCOL_REVISION = 0x00010000;
inline constexpr UINT64 EFI_BLOCK_IO_PROTOCOL_REVISION2 = 0x00020001;
inline constexpr UINT64 EFI_BLOCK_IO_PROTOCOL_REVISION3 = 0x0002001F;

inline constexpr EFI_GUID EFI_BLOCK_IO_PROTOCOL_GUID = "964e5b21-6459-11d2-8e39-00a0c969723b"_guid;

struct EFI_BLOCK_IO_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_BLOCK_IO_PROTOCOL_GUID;

  UINT64 Revision;
  EFI_BLOCK_IO_MEDIA* Media;
  EFI_STATUS(EFIAPI* Reset)(EFI_BLOCK_IO_PROTOCOL* self, BOOLEAN extended_verification);
  EFI_STATUS(EFIAPI* ReadBlocks)(EFI_BLOCK_IO_PROTOCOL* self, UINT32 media_id, EFI_LBA lba, UINTN size, void* buffer);
  EFI_STATUS(EFIAPI* WriteBlocks)(EFI_BLOCK_IO_PROTOCOL* self, UINT32 media_id, EFI_LBA lba, UINTN size,
                                  const void* buffer);
  EFI_STATUS(EFIAPI* FlushBlocks)(EFI_BLOCK_IO_PROTOCOL* self);
};
static_assert(sizeof(EFI_BLOCK_IO_PROTOCOL) == 48);

inline constexpr UINT64 EFI_DISK_IO_PROTOCOL_REVISION = 0x00010000;

inline constexpr EFI_GUID EFI_DISK_IO_PROTOCOL_GUID = "ce345171-ba0b-11d2-8e4f-00a0c969723b"_guid;

struct EFI_DISK_IO_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_DISK_IO_PROTOCOL_GUID;

  UINT64 Revision;
  EFI_STATUS(EFIAPI* ReadDisk)(EFI_DISK_IO_PROTOCOL* self, UINT32 media_id, UINT64 offset, UINTN size, void* buffer);
  EFI_STATUS(EFIAPI* WriteDisk)(EFI_DISK_IO_PROTOCOL* self, UINT32 media_id, UINT64 offset, UINTN size,
                                const void* buffer);
};
static_assert(sizeof(EFI_DISK_IO_PROTOCOL) == 24);
