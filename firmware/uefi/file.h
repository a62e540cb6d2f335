// Files: volumes, open files, their information records, and devices that load a file without a file system.
#pragma once

#include "uefi/base.h"
#include "uefi/time.h"

struct EFI_DEVICE_PATH_PROTOCOL;

inline constexpr UINT64 EFI_FILE_MODE_READ = 0x1;
inline constexpr UINT64 EFI_FILE_MODE_WRITE = 0x2;
inline constexpr UINT64 EFI_FILE_MODE_CREATE = 0x8000000000000000;

inline constexpr UINT64 EFI_FILE_READ_ONLY = 0x01;
inline constexpr UINT64 EFI_FILE_HIDDEN = 0x02;
inline constexpr UINT64 EFI_FILE_SYSTEM = 0x04;
inline constexpr UINT64 EFI_FILE_RESERVED = 0x08;
inline constexpr UINT64 EFI_FILE_DIRECTORY = 0x10;
inline constexpr UINT64 EFI_FILE_ARCHIVE = 0x20;
inline constexpr UINT64 EFI_FILE_VALID_ATTR = 0x37;

struct EFI_FILE_IO_TOKEN {
  EFI_EVENT Event;
  EFI_STATUS Status;
  UINTN BufferSize;
  void* Buffer;
};
static_assert(sizeof(EFI_FILE_IO_TOKEN) == 32);

inline constexpr UINT64 EFI_FILE_PROTOCOL_REVISION = 0x00010000;
inline constexpr UINT64 EFI_FILE_PROTOCOL_REVISION2 = 0x00020000;

struct EFI_FILE_PROTOCOL {
  UINT64 Revision;
  EFI_STATUS(EFIAPI* Open)(EFI_FILE_PROTOCOL* self, EFI_FILE_PROTOCOL** file, const CHAR16* name, UINT64 mode,
                           UINT64 attributes);
  EFI_STATUS(EFIAPI* Close)(EFI_FILE_PROTOCOL* self);
  EFI_STATUS(EFIAPI* Delete)(EFI_FILE_PROTOCOL* self);
  EFI_STATUS(EFIAPI* Read)(EFI_FILE_PROTOCOL* self, UINTN* size, void* buffer);
  EFI_STATUS(EFIAPI* Write)(EFI_FILE_PROTOCOL* self, UINTN* size, const void* buffer);
  EFI_STATUS(EFIAPI* GetPosition)(EFI_FILE_PROTOCOL* self, UINT64* position);
  EFI_STATUS(EFIAPI* SetPosition)(EFI_FILE_PROTOCOL* self, UINT64 position);
  EFI_STATUS(EFIAPI* GetInfo)(EFI_FILE_PROTOCOL* self, const EFI_GUID* type, UINTN* size, void* buffer);
  EFI_STATUS(EFIAPI* SetInfo)(EFI_FILE_PROTOCOL* self, const EFI_GUID* type, UINTN size, const void* buffer);
  EFI_STATUS(EFIAPI* Flush)(EFI_FILE_PROTOCOL* self);

  // Only from EFI_FILE_PROTOCOL_REVISION2 on.
  EFI_STATUS(EFIAPI* OpenEx)(EFI_FILE_PROTOCOL* self, EFI_FILE_PROTOCOL** file, const CHAR16* name, UINT64 mode,
                             UINT64 attributes, EFI_FILE_IO_TOKEN* token);
  EFI_STATUS(EFIAPI* ReadEx)(EFI_FILE_PROTOCOL* self, EFI_FILE_IO_TOKEN* token);
  EFI_STATUS(EFIAPI* WriteEx)(EFI_FILE_PROTOCOL* self, EFI_FILE_IO_TOKEN* token);
  EFI_STATUS(EFIAPI* FlushEx)(EFI_FILE_PROTOCOL* self, EFI_FILE_IO_TOKEN* token);
};
static_assert(sizeof(EFI_FILE_PROTOCOL) == 120);

inline constexpr UINT64 EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_REVISION = 0x00010000;

inline constexpr EFI_GUID EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID = "964e5b22-6459-11d2-8e39-00a0c969723b"_guid;

struct EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;

  UINT64 Revision;
  EFI_STATUS(EFIAPI* OpenVolume)(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* self, EFI_FILE_PROTOCOL** root);
};
static_assert(sizeof(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL) == 16);

// Each record below ends in a terminated name of any length; its SIZE_OF constant counts the bytes before that name.

inline constexpr EFI_GUID EFI_FILE_INFO_ID = "09576e92-6d3f-11d2-8e39-00a0c969723b"_guid;

struct EFI_FILE_INFO {
  static constexpr const EFI_GUID& kGuid = EFI_FILE_INFO_ID;

  UINT64 Size;
  UINT64 FileSize;
  UINT64 PhysicalSize;
  EFI_TIME CreateTime;
  EFI_TIME LastAccessTime;
  EFI_TIME ModificationTime;
  UINT64 Attribute;
  CHAR16 FileName[1];
};
inline constexpr UINTN SIZE_OF_EFI_FILE_INFO = offsetof(EFI_FILE_INFO, FileName);
static_assert(SIZE_OF_EFI_FILE_INFO == 80);

inline constexpr EFI_GUID EFI_FILE_SYSTEM_INFO_ID = "09576e93-6d3f-11d2-8e39-00a0c969723b"_guid;

struct EFI_FILE_SYSTEM_INFO {
  static constexpr const EFI_GUID& kGuid = EFI_FILE_SYSTEM_INFO_ID;

  UINT64 Size;
  BOOLEAN ReadOnly;
  UINT64 VolumeSize;
  UINT64 FreeSpace;
  UINT32 BlockSize;
  CHAR16 VolumeLabel[1];
};
inline constexpr UINTN SIZE_OF_EFI_FILE_SYSTEM_INFO = offsetof(EFI_FILE_SYSTEM_INFO, VolumeLabel);
static_assert(SIZE_OF_EFI_FILE_SYSTEM_INFO == 36);

inline constexpr EFI_GUID EFI_FILE_SYSTEM_VOLUME_LABEL_ID = "db47d7d3-fe81-11d3-9a35-0090273fc14d"_guid;

struct EFI_FILE_SYSTEM_VOLUME_LABEL {
  static constexpr const EFI_GUID& kGuid = EFI_FILE_SYSTEM_VOLUME_LABEL_ID;

  CHAR16 VolumeLabel[1];
};

inline constexpr EFI_GUID EFI_LOAD_FILE_PROTOCOL_GUID = "56ec3091-954c-11d2-8e3f-00a0c969723b"_guid;

struct EFI_LOAD_FILE_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_LOAD_FILE_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* LoadFile)(EFI_LOAD_FILE_PROTOCOL* self, const EFI_DEVICE_PATH_PROTOCOL* path, BOOLEAN boot_policy,
                               UINTN* size, void* buffer);
};
static_assert(sizeof(EFI_LOAD_FILE_PROTOCOL) == 8);

inline constexpr EFI_GUID EFI_LOAD_FILE2_PROTOCOL_GUID = "4006c0c1-fcb3-403e-996d-4a6c8724e06d"_guid;

struct EFI_LOAD_FILE2_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_LOAD_FILE2_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* LoadFile)(EFI_LOAD_FILE2_PROTOCOL* self, const EFI_DEVICE_PATH_PROTOCOL* path, BOOLEAN boot_policy,
                               UINTN* size, void* buffer);
};
static_assert(sizeof(EFI_LOAD_FILE2_PROTOCOL) == 8);
