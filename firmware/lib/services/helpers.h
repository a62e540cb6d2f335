// Small services that any image may need: the task priority in force, variables, run-time pool and the events of
// booting.
#pragma once

#include "lib/services/event.h"
#include "lib/services/variable.h"

// 2.0; older tables are those of EFI 1.1.
inline constexpr UINT32 kFirstUefiRevision = 2 << 16;

// The helpers keep no state, so there is nothing to set up.
inline Result<void> UefiHelperLibConstructor() { return {}; }

inline EFI_TPL CurrentTplQuery() { return RaisedTpl(TPL_HIGH_LEVEL).Previous(); }

inline Result<Bytes> GetVariableAllocated(const CHAR16* name, const EFI_GUID& vendor) {
  return ReadVariable(name, vendor);
}
inline Result<Bytes> GetGlobalVariableAllocated(const CHAR16* name) { return ReadVariable(name, EFI_GLOBAL_VARIABLE); }

// Pool memory that outlasts the boot services; null when there is none.
inline void* PoolAllocRuntime(size_t size) { return PoolAllocOfType(EfiRuntimeServicesData, size); }
inline void* PoolAllocCopyRuntime(size_t size, const void* buffer) {
  return PoolAllocCopyOfType(EfiRuntimeServicesData, size, buffer);
}

void EFIAPI EventNotifyNothing(EFI_EVENT event, void* context);

// Members of the two event groups; the notification may be null. Firmware before UEFI 2.0 has no groups, and asking
// it for one is an assertion failure.
Result<Event> CreateLegacyBootEventEx(EFI_TPL level, EFI_EVENT_NOTIFY notify, void* context);
Result<Event> CreateReadyToBootEventEx(EFI_TPL level, EFI_EVENT_NOTIFY notify, void* context);
Result<Event> CreateReadyToBootEvent();

// Runs every notification of the ready-to-boot group.
Result<void> SignalReadyToBoot();
