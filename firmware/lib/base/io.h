// Single accesses to device registers. An address may come from the operator, so a bad one is an error.
#pragma once

#include "lib/base/result.h"

// Exactly one load of T's width, with no barrier. EFI_INVALID_PARAMETER for a misaligned address.
template <typename T>
Result<T> MmioLoad(UINTN address) {
  if (address % sizeof(T) != 0) return Error(EFI_INVALID_PARAMETER);
  const T value = *reinterpret_cast<const volatile T*>(address);
  return value;
}

template <typename T>
Result<void> MmioStore(UINTN address, T value) {
  if (address % sizeof(T) != 0) return Error(EFI_INVALID_PARAMETER);
  *reinterpret_cast<volatile T*>(address) = value;
  return {};
}

inline Result<UINT8> MmioLoad8(UINTN address) { return MmioLoad<UINT8>(address); }
inline Result<UINT16> MmioLoad16(UINTN address) { return MmioLoad<UINT16>(address); }
inline Result<UINT32> MmioLoad32(UINTN address) { return MmioLoad<UINT32>(address); }
inline Result<UINT64> MmioLoad64(UINTN address) { return MmioLoad<UINT64>(address); }
inline Result<void> MmioStore8(UINTN address, UINT8 value) { return MmioStore(address, value); }
inline Result<void> MmioStore16(UINTN address, UINT16 value) { return MmioStore(address, value); }
inline Result<void> MmioStore32(UINTN address, UINT32 value) { return MmioStore(address, value); }
inline Result<void> MmioStore64(UINTN address, UINT64 value) { return MmioStore(address, value); }

// The processor has no port space: ports are reached through a root bridge or not at all.
inline Result<UINT8> PortLoad8(UINTN) { return Error(EFI_UNSUPPORTED); }
inline Result<UINT16> PortLoad16(UINTN) { return Error(EFI_UNSUPPORTED); }
inline Result<UINT32> PortLoad32(UINTN) { return Error(EFI_UNSUPPORTED); }
inline Result<UINT64> PortLoad64(UINTN) { return Error(EFI_UNSUPPORTED); }
inline Result<void> PortStore8(UINTN, UINT8) { return Error(EFI_UNSUPPORTED); }
inline Result<void> PortStore16(UINTN, UINT16) { return Error(EFI_UNSUPPORTED); }
inline Result<void> PortStore32(UINTN, UINT32) { return Error(EFI_UNSUPPORTED); }
inline Result<void> PortStore64(UINTN, UINT64) { return Error(EFI_UNSUPPORTED); }
