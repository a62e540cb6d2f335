// The protocols of the UEFI Shell standard, 2.1.
#pragma once

#include "uefi/base.h"
#include "uefi/file.h"
#include "uefi/list_link.h"

struct EFI_DEVICE_PATH_PROTOCOL;

using SHELL_FILE_HANDLE = void*;

// What a command returns: the number of the status code of the same name, without the error bit.
enum SHELL_STATUS : UINT32 {
  SHELL_SUCCESS = 0,
  SHELL_LOAD_ERROR = 1,
  SHELL_INVALID_PARAMETER = 2,
  SHELL_UNSUPPORTED = 3,
  SHELL_BAD_BUFFER_SIZE = 4,
  SHELL_BUFFER_TOO_SMALL = 5,
  SHELL_NOT_READY = 6,
  SHELL_DEVICE_ERROR = 7,
  SHELL_WRITE_PROTECTED = 8,
  SHELL_OUT_OF_RESOURCES = 9,
  SHELL_VOLUME_CORRUPTED = 10,
  SHELL_VOLUME_FULL = 11,
  SHELL_NO_MEDIA = 12,
  SHELL_MEDIA_CHANGED = 13,
  SHELL_NOT_FOUND = 14,
  SHELL_ACCESS_DENIED = 15,
  SHELL_TIMEOUT = 18,
  SHELL_NOT_STARTED = 19,
  SHELL_ALREADY_STARTED = 20,
  SHELL_ABORTED = 21,
  SHELL_INCOMPATIBLE_VERSION = 25,
  SHELL_SECURITY_VIOLATION = 26,
  SHELL_NOT_EQUAL = 27,
};

// One file of a list. The list's head is a record of the same type that only uses Link.
struct EFI_SHELL_FILE_INFO {
  LIST_LINK Link;
  EFI_STATUS Status;
  const CHAR16* FullName;
  const CHAR16* FileName;
  SHELL_FILE_HANDLE Handle;
  EFI_FILE_INFO* Info;
};
static_assert(sizeof(EFI_SHELL_FILE_INFO) == 56);

using EFI_SHELL_DEVICE_NAME_FLAGS = UINT32;
inline constexpr EFI_SHELL_DEVICE_NAME_FLAGS EFI_DEVICE_NAME_USE_COMPONENT_NAME = 0x1;
inline constexpr EFI_SHELL_DEVICE_NAME_FLAGS EFI_DEVICE_NAME_USE_DEVICE_PATH = 0x2;

inline constexpr UINT32 SHELL_MAJOR_VERSION = 2;
inline constexpr UINT32 SHELL_MINOR_VERSION = 1;

inline constexpr EFI_GUID EFI_SHELL_PROTOCOL_GUID = "6302d008-7f9b-4f30-87ac-60c9fef5da4e"_guid;

struct EFI_SHELL_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_SHELL_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* Execute)(const EFI_HANDLE* parent_image, const CHAR16* command_line,
                              const CHAR16* const* environment, EFI_STATUS* command_status);
  const CHAR16*(EFIAPI* GetEnv)(const CHAR16* name);
  EFI_STATUS(EFIAPI* SetEnv)(const CHAR16* name, const CHAR16* value, BOOLEAN is_volatile);
  const CHAR16*(EFIAPI* GetAlias)(const CHAR16* alias, BOOLEAN* is_volatile);
  EFI_STATUS(EFIAPI* SetAlias)(const CHAR16* command, const CHAR16* alias, BOOLEAN replace, BOOLEAN is_volatile);
  EFI_STATUS(EFIAPI* GetHelpText)(const CHAR16* command, const CHAR16* sections, CHAR16** help_text);
  const EFI_DEVICE_PATH_PROTOCOL*(EFIAPI* GetDevicePathFromMap)(const CHAR16* mapping);
  const CHAR16*(EFIAPI* GetMapFromDevicePath)(const EFI_DEVICE_PATH_PROTOCOL** path);
  EFI_DEVICE_PATH_PROTOCOL*(EFIAPI* GetDevicePathFromFilePath)(const CHAR16* path);
  CHAR16*(EFIAPI* GetFilePathFromDevicePath)(const EFI_DEVICE_PATH_PROTOCOL* path);
  EFI_STATUS(EFIAPI* SetMap)(const EFI_DEVICE_PATH_PROTOCOL* path, const CHAR16* mapping);
  const CHAR16*(EFIAPI* GetCurDir)(const CHAR16* mapping);
  EFI_STATUS(EFIAPI* SetCurDir)(const CHAR16* mapping, const CHAR16* directory);
  EFI_STATUS(EFIAPI* OpenFileList)(const CHAR16* path, UINT64 mode, EFI_SHELL_FILE_INFO** list);
  EFI_STATUS(EFIAPI* FreeFileList)(EFI_SHELL_FILE_INFO** list);
  EFI_STATUS(EFIAPI* RemoveDupInFileList)(EFI_SHELL_FILE_INFO** list);
  BOOLEAN(EFIAPI* BatchIsActive)();
  BOOLEAN(EFIAPI* IsRootShell)();
  void(EFIAPI* EnablePageBreak)();
  void(EFIAPI* DisablePageBreak)();
  BOOLEAN(EFIAPI* GetPageBreak)();
  EFI_STATUS(EFIAPI* GetDeviceName)(EFI_HANDLE device, EFI_SHELL_DEVICE_NAME_FLAGS flags, const CHAR8* language,
                                    CHAR16** name);
  EFI_FILE_INFO*(EFIAPI* GetFileInfo)(SHELL_FILE_HANDLE file);
  EFI_STATUS(EFIAPI* SetFileInfo)(SHELL_FILE_HANDLE file, const EFI_FILE_INFO* info);
  EFI_STATUS(EFIAPI* OpenFileByName)(const CHAR16* name, SHELL_FILE_HANDLE* file, UINT64 mode);
  EFI_STATUS(EFIAPI* CloseFile)(SHELL_FILE_HANDLE file);
  EFI_STATUS(EFIAPI* CreateFile)(const CHAR16* name, UINT64 attributes, SHELL_FILE_HANDLE* file);
  EFI_STATUS(EFIAPI* ReadFile)(SHELL_FILE_HANDLE file, UINTN* size, void* buffer);
  EFI_STATUS(EFIAPI* WriteFile)(SHELL_FILE_HANDLE file, UINTN* size, const void* buffer);
  EFI_STATUS(EFIAPI* DeleteFile)(SHELL_FILE_HANDLE file);
  EFI_STATUS(EFIAPI* DeleteFileByName)(const CHAR16* name);
  EFI_STATUS(EFIAPI* GetFilePosition)(SHELL_FILE_HANDLE file, UINT64* position);
  EFI_STATUS(EFIAPI* SetFilePosition)(SHELL_FILE_HANDLE file, UINT64 position);
  EFI_STATUS(EFIAPI* FlushFile)(SHELL_FILE_HANDLE file);
  EFI_STATUS(EFIAPI* FindFiles)(const CHAR16* pattern, EFI_SHELL_FILE_INFO** list);
  EFI_STATUS(EFIAPI* FindFilesInDir)(SHELL_FILE_HANDLE directory, EFI_SHELL_FILE_INFO** list);
  EFI_STATUS(EFIAPI* GetFileSize)(SHELL_FILE_HANDLE file, UINT64* size);
  EFI_STATUS(EFIAPI* OpenRoot)(const EFI_DEVICE_PATH_PROTOCOL* path, SHELL_FILE_HANDLE* root);
  EFI_STATUS(EFIAPI* OpenRootByHandle)(EFI_HANDLE device, SHELL_FILE_HANDLE* root);
  EFI_EVENT ExecutionBreak;
  UINT32 MajorVersion;
  UINT32 MinorVersion;

  // Only from version 2.1 on.
  EFI_STATUS(EFIAPI* RegisterGuidName)(const EFI_GUID* guid, const CHAR16* name);
  EFI_STATUS(EFIAPI* GetGuidName)(const EFI_GUID* guid, const CHAR16** name);
  EFI_STATUS(EFIAPI* GetGuidFromName)(const CHAR16* name, EFI_GUID* guid);
  const CHAR16*(EFIAPI* GetEnvEx)(const CHAR16* name, UINT32* attributes);
};
static_assert(sizeof(EFI_SHELL_PROTOCOL) == 45 * 8);
static_assert(offsetof(EFI_SHELL_PROTOCOL, GetFileInfo) == 22 * 8);
static_assert(offsetof(EFI_SHELL_PROTOCOL, ExecutionBreak) == 39 * 8);

inline constexpr EFI_GUID EFI_SHELL_PARAMETERS_PROTOCOL_GUID = "752f3136-4e16-4fdc-a22a-e5f46812f4ca"_guid;

struct EFI_SHELL_PARAMETERS_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_SHELL_PARAMETERS_PROTOCOL_GUID;

  CHAR16** Argv;
  UINTN Argc;
  SHELL_FILE_HANDLE StdIn;
  SHELL_FILE_HANDLE StdOut;
  SHELL_FILE_HANDLE StdErr;
};
static_assert(sizeof(EFI_SHELL_PARAMETERS_PROTOCOL) == 40);

struct EFI_SYSTEM_TABLE;

inline constexpr EFI_GUID EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL_GUID = "3c7200e9-005f-4ea4-87de-a3dfac8a27c3"_guid;

struct EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL_GUID;

  const CHAR16* CommandName;
  SHELL_STATUS(EFIAPI* Handler)(EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL* self, EFI_SYSTEM_TABLE* system_table,
                                EFI_SHELL_PARAMETERS_PROTOCOL* parameters, EFI_SHELL_PROTOCOL* shell);
  // The text is pool memory of the caller.
  CHAR16*(EFIAPI* GetHelp)(EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL* self, const CHAR8* language);
};
static_assert(sizeof(EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL) == 24);
