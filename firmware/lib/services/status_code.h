// Progress, error and debug codes for the firmware's status-code service. Without one, and for a class of code that is
// unknown or switched off, a report gives EFI_UNSUPPORTED.
#pragma once

#include "lib/base/bytes.h"
#include "uefi/architectural.h"

// The caller that reports name by default. An image that reports defines it.
extern const EFI_GUID gImageIdentity;

inline constexpr UINT8 PcdStatusCodeSwitches = 0x07;

constexpr bool StatusCodeProgressEnabled() { return (PcdStatusCodeSwitches & 0x01) != 0; }
constexpr bool StatusCodeErrorEnabled() { return (PcdStatusCodeSwitches & 0x02) != 0; }
constexpr bool StatusCodeDebugEnabled() { return (PcdStatusCodeSwitches & 0x04) != 0; }

Result<void> StatusCodeReport(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value);

// Both GUIDs may be null. Over 492 bytes of data need the pool, and so a task priority of TPL_NOTIFY at most.
Result<void> StatusCodeReportEx(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, UINT32 instance,
                                const EFI_GUID* caller, const EFI_GUID* data_type, ByteSpan data);
