// The boot services: task priorities, events, memory, the handle database and images.
#pragma once

#include "uefi/base.h"
#include "uefi/memory.h"
#include "uefi/table_header.h"

struct EFI_DEVICE_PATH_PROTOCOL;

inline constexpr EFI_TPL TPL_APPLICATION = 4;
inline constexpr EFI_TPL TPL_CALLBACK = 8;
inline constexpr EFI_TPL TPL_NOTIFY = 16;
inline constexpr EFI_TPL TPL_HIGH_LEVEL = 31;

inline constexpr UINT32 EVT_TIMER = 0x80000000;
inline constexpr UINT32 EVT_RUNTIME = 0x40000000;
inline constexpr UINT32 EVT_NOTIFY_WAIT = 0x00000100;
inline constexpr UINT32 EVT_NOTIFY_SIGNAL = 0x00000200;
inline constexpr UINT32 EVT_SIGNAL_EXIT_BOOT_SERVICES = 0x00000201;
inline constexpr UINT32 EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE = 0x60000202;

inline constexpr EFI_GUID EFI_EVENT_GROUP_EXIT_BOOT_SERVICES = "27abf055-b1b8-4c26-8048-748f37baa2df"_guid;
inline constexpr EFI_GUID EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE = "13fa7698-c831-49c7-87ea-8f43fcc25196"_guid;
inline constexpr EFI_GUID EFI_EVENT_GROUP_MEMORY_MAP_CHANGE = "78bee926-692f-48fd-9edb-01422ef0d7ab"_guid;
inline constexpr EFI_GUID EFI_EVENT_GROUP_READY_TO_BOOT = "7ce88fb3-4bd7-4679-87a8-a8d8dee50d2b"_guid;
inline constexpr EFI_GUID EFI_EVENT_LEGACY_BOOT_GUID = "2a571201-4966-47f6-8b86-f31e41f32f10"_guid;
inline constexpr EFI_GUID EFI_END_OF_DXE_EVENT_GROUP_GUID = "02ce967a-dd7e-4ffc-9ee7-810cf0470880"_guid;

using EFI_EVENT_NOTIFY = void(EFIAPI*)(EFI_EVENT event, void* context);

enum EFI_TIMER_DELAY : UINT32 { TimerCancel, TimerPeriodic, TimerRelative };
enum EFI_INTERFACE_TYPE : UINT32 { EFI_NATIVE_INTERFACE };
enum EFI_LOCATE_SEARCH_TYPE : UINT32 { AllHandles, ByRegisterNotify, ByProtocol };

inline constexpr UINT32 EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL = 0x01;
inline constexpr UINT32 EFI_OPEN_PROTOCOL_GET_PROTOCOL = 0x02;
inline constexpr UINT32 EFI_OPEN_PROTOCOL_TEST_PROTOCOL = 0x04;
inline constexpr UINT32 EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER = 0x08;
inline constexpr UINT32 EFI_OPEN_PROTOCOL_BY_DRIVER = 0x10;
inline constexpr UINT32 EFI_OPEN_PROTOCOL_EXCLUSIVE = 0x20;

struct EFI_OPEN_PROTOCOL_INFORMATION_ENTRY {
  EFI_HANDLE AgentHandle;
  EFI_HANDLE ControllerHandle;
  UINT32 Attributes;
  UINT32 OpenCount;
};
static_assert(sizeof(EFI_OPEN_PROTOCOL_INFORMATION_ENTRY) == 24);

inline constexpr UINT64 EFI_BOOT_SERVICES_SIGNATURE = 0x56524553544f4f42;
inline constexpr UINT32 EFI_BOOT_SERVICES_REVISION = EFI_SPECIFICATION_VERSION;

struct EFI_BOOT_SERVICES {
  EFI_TABLE_HEADER Hdr;

  EFI_TPL(EFIAPI* RaiseTPL)(EFI_TPL new_tpl);
  void(EFIAPI* RestoreTPL)(EFI_TPL old_tpl);

  EFI_STATUS(EFIAPI* AllocatePages)(EFI_ALLOCATE_TYPE type, EFI_MEMORY_TYPE memory_type, UINTN pages,
                                    EFI_PHYSICAL_ADDRESS* memory);
  EFI_STATUS(EFIAPI* FreePages)(EFI_PHYSICAL_ADDRESS memory, UINTN pages);
  EFI_STATUS(EFIAPI* GetMemoryMap)(UINTN* map_size, EFI_MEMORY_DESCRIPTOR* map, UINTN* map_key, UINTN* descriptor_size,
                                   UINT32* descriptor_version);
  EFI_STATUS(EFIAPI* AllocatePool)(EFI_MEMORY_TYPE pool_type, UINTN size, void** buffer);
  EFI_STATUS(EFIAPI* FreePool)(void* buffer);

  EFI_STATUS(EFIAPI* CreateEvent)(UINT32 type, EFI_TPL notify_tpl, EFI_EVENT_NOTIFY notify, void* context,
                                  EFI_EVENT* event);
  // The trigger time counts units of 100 ns.
  EFI_STATUS(EFIAPI* SetTimer)(EFI_EVENT event, EFI_TIMER_DELAY type, UINT64 trigger_time);
  EFI_STATUS(EFIAPI* WaitForEvent)(UINTN count, const EFI_EVENT* events, UINTN* index);
  EFI_STATUS(EFIAPI* SignalEvent)(EFI_EVENT event);
  EFI_STATUS(EFIAPI* CloseEvent)(EFI_EVENT event);
  EFI_STATUS(EFIAPI* CheckEvent)(EFI_EVENT event);

  EFI_STATUS(EFIAPI* InstallProtocolInterface)(EFI_HANDLE* handle, const EFI_GUID* protocol, EFI_INTERFACE_TYPE type,
                                               void* interface);
  EFI_STATUS(EFIAPI* ReinstallProtocolInterface)(EFI_HANDLE handle, const EFI_GUID* protocol, void* old_interface,
                                                 void* new_interface);
  EFI_STATUS(EFIAPI* UninstallProtocolInterface)(EFI_HANDLE handle, const EFI_GUID* protocol, void* interface);
  EFI_STATUS(EFIAPI* HandleProtocol)(EFI_HANDLE handle, const EFI_GUID* protocol, void** interface);
  void* Reserved;
  EFI_STATUS(EFIAPI* RegisterProtocolNotify)(const EFI_GUID* protocol, EFI_EVENT event, void** registration);
  EFI_STATUS(EFIAPI* LocateHandle)(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol, void* search_key,
                                   UINTN* buffer_size, EFI_HANDLE* buffer);
  EFI_STATUS(EFIAPI* LocateDevicePath)(const EFI_GUID* protocol, const EFI_DEVICE_PATH_PROTOCOL** path,
                                       EFI_HANDLE* device);
  EFI_STATUS(EFIAPI* InstallConfigurationTable)(const EFI_GUID* guid, void* table);

  EFI_STATUS(EFIAPI* LoadImage)(BOOLEAN boot_policy, EFI_HANDLE parent, const EFI_DEVICE_PATH_PROTOCOL* path,
                                const void* source, UINTN source_size, EFI_HANDLE* image);
  EFI_STATUS(EFIAPI* StartImage)(EFI_HANDLE image, UINTN* exit_data_size, CHAR16** exit_data);
  EFI_STATUS(EFIAPI* Exit)(EFI_HANDLE image, EFI_STATUS status, UINTN exit_data_size, CHAR16* exit_data);
  EFI_STATUS(EFIAPI* UnloadImage)(EFI_HANDLE image);
  EFI_STATUS(EFIAPI* ExitBootServices)(EFI_HANDLE image, UINTN map_key);

  EFI_STATUS(EFIAPI* GetNextMonotonicCount)(UINT64* count);
  EFI_STATUS(EFIAPI* Stall)(UINTN microseconds);
  EFI_STATUS(EFIAPI* SetWatchdogTimer)(UINTN seconds, UINT64 code, UINTN data_size, const CHAR16* data);

  // The list of drivers, if given, ends with a null handle.
  EFI_STATUS(EFIAPI* ConnectController)(EFI_HANDLE controller, const EFI_HANDLE* drivers,
                                        const EFI_DEVICE_PATH_PROTOCOL* remaining_path, BOOLEAN recursive);
  EFI_STATUS(EFIAPI* DisconnectController)(EFI_HANDLE controller, EFI_HANDLE driver, EFI_HANDLE child);

  EFI_STATUS(EFIAPI* OpenProtocol)(EFI_HANDLE handle, const EFI_GUID* protocol, void** interface, EFI_HANDLE agent,
                                   EFI_HANDLE controller, UINT32 attributes);
  EFI_STATUS(EFIAPI* CloseProtocol)(EFI_HANDLE handle, const EFI_GUID* protocol, EFI_HANDLE agent,
                                    EFI_HANDLE controller);
  EFI_STATUS(EFIAPI* OpenProtocolInformation)(EFI_HANDLE handle, const EFI_GUID* protocol,
                                              EFI_OPEN_PROTOCOL_INFORMATION_ENTRY** entries, UINTN* count);

  EFI_STATUS(EFIAPI* ProtocolsPerHandle)(EFI_HANDLE handle, EFI_GUID*** protocols, UINTN* count);
  EFI_STATUS(EFIAPI* LocateHandleBuffer)(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol, void* search_key,
                                         UINTN* count, EFI_HANDLE** buffer);
  EFI_STATUS(EFIAPI* LocateProtocol)(const EFI_GUID* protocol, void* registration, void** interface);
  // Both take pairs of a GUID pointer and an interface pointer, and then a null pointer.
  EFI_STATUS(EFIAPI* InstallMultipleProtocolInterfaces)(EFI_HANDLE* handle, ...);
  EFI_STATUS(EFIAPI* UninstallMultipleProtocolInterfaces)(EFI_HANDLE handle, ...);

  EFI_STATUS(EFIAPI* CalculateCrc32)(const void* data, UINTN size, UINT32* crc32);

  void(EFIAPI* CopyMem)(void* destination, const void* source, UINTN length);
  void(EFIAPI* SetMem)(void* buffer, UINTN size, UINT8 value);
  EFI_STATUS(EFIAPI* CreateEventEx)(UINT32 type, EFI_TPL notify_tpl, EFI_EVENT_NOTIFY notify, const void* context,
                                    const EFI_GUID* group, EFI_EVENT* event);
};
static_assert(offsetof(EFI_BOOT_SERVICES, HandleProtocol) == 152);
static_assert(offsetof(EFI_BOOT_SERVICES, LoadImage) == 200);
static_assert(offsetof(EFI_BOOT_SERVICES, OpenProtocol) == 280);
static_assert(sizeof(EFI_BOOT_SERVICES) == 376);
