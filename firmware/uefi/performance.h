// The firmware's log of named time measurements, without and with an identifier for each.
#pragma once

#include "uefi/base.h"

struct PERF_GAUGE_ENTRY {
  UINT64 Handle;
  CHAR8 Token[32];
  CHAR8 Module[32];
  UINT64 StartTimeStamp;
  UINT64 EndTimeStamp;
};
static_assert(sizeof(PERF_GAUGE_ENTRY) == 88);

struct PERF_GAUGE_ENTRY_EX {
  PERF_GAUGE_ENTRY Entry;
  UINT32 Identifier;
};

inline constexpr EFI_GUID PERFORMANCE_MEASUREMENT_PROTOCOL_GUID = "76b6bdfa-2acd-4462-9e3f-cb58c969d937"_guid;

struct PERFORMANCE_MEASUREMENT_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = PERFORMANCE_MEASUREMENT_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* Start)(const void* handle, const CHAR8* token, const CHAR8* module, UINT64 time_stamp);
  EFI_STATUS(EFIAPI* End)(const void* handle, const CHAR8* token, const CHAR8* module, UINT64 time_stamp);
  EFI_STATUS(EFIAPI* Get)(UINTN key, PERF_GAUGE_ENTRY** entry);
};
static_assert(sizeof(PERFORMANCE_MEASUREMENT_PROTOCOL) == 24);

inline constexpr EFI_GUID PERFORMANCE_MEASUREMENT_EX_PROTOCOL_GUID = "1ea81bec-f01a-4d98-a201-4a61ce2fc022"_guid;

struct PERFORMANCE_MEASUREMENT_EX_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = PERFORMANCE_MEASUREMENT_EX_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* Start)(const void* handle, const CHAR8* token, const CHAR8* module, UINT64 time_stamp,
                            UINT32 identifier);
  EFI_STATUS(EFIAPI* End)(const void* handle, const CHAR8* token, const CHAR8* module, UINT64 time_stamp,
                          UINT32 identifier);
  EFI_STATUS(EFIAPI* Get)(UINTN key, PERF_GAUGE_ENTRY_EX** entry);
};
static_assert(sizeof(PERFORMANCE_MEASUREMENT_EX_PROTOCOL) == 24);
