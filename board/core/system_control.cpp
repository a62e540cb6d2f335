/*
 * Fills in the runtime services for reset and for the monotonic count's high half, and passes six
 * others to Decline. The high half lives in a non-volatile variable, which each call reads,
 * increments and writes back through gRT.
 */
#include "board/core/system_control.h"

#include "board/core/decline.h"
#include "board/core/machine.h"
#include "lib/base/tables.h"

namespace board {
namespace {

constexpr CHAR16 kCountName[] = u"MonotonicCount";
constexpr EFI_GUID kCountVendor = "6f0b5a1e-93c4-4d27-b8e1-5c72a9d4036b"_guid;

void EFIAPI ResetSystem(EFI_RESET_TYPE type, EFI_STATUS /*status*/, UINTN /*data_size*/, const void* /*data*/) {
  if (type == EfiResetShutdown) EndProcess(kExitShutdown);
  Reset();
}

EFI_STATUS EFIAPI GetNextHighMonotonicCount(UINT32* high_count) {
  if (high_count == nullptr) return EFI_INVALID_PARAMETER;
  UINT32 count = 0;
  UINTN size = sizeof(count);
  // The status is not needed: if the variable does not exist yet, `count` stays 0 and the first
  // caller gets 1.
  gRT->GetVariable(kCountName, &kCountVendor, nullptr, &size, &count);
  ++count;
  constexpr UINT32 kAttributes =
      EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
  // The caller gets the number only once it is stored; otherwise a later call could give out the
  // same one.
  if (EFI_ERROR(gRT->SetVariable(kCountName, &kCountVendor, kAttributes, sizeof(count), &count))) {
    return EFI_DEVICE_ERROR;
  }
  *high_count = count;
  return EFI_SUCCESS;
}

}  // namespace

void SystemControl::PowerOn() {
  gRT->ResetSystem = ResetSystem;
  gRT->GetNextHighMonotonicCount = GetNextHighMonotonicCount;
  Decline(gRT->GetWakeupTime, gRT->SetWakeupTime, gRT->SetVirtualAddressMap, gRT->ConvertPointer, gRT->UpdateCapsule,
          gRT->QueryCapsuleCapabilities);
}

}  // namespace board
