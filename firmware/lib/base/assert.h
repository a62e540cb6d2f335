// Assertions: for our own mistakes, never for what a user, file, variable, device or wire supplies.
// A failed one is reported on the debug UART and stops the machine.
#pragma once

#include "uefi/status.h"

inline constexpr UINT8 PcdDebugSwitches = 0x2F;

constexpr bool AssertionsEnabled() { return (PcdDebugSwitches & 0x01) != 0; }

[[gnu::cold]] void AssertionFailed(const CHAR8* file_name, UINTN line_number, const CHAR8* description);
// Prints the status ahead of the report.
[[gnu::cold]] void StatusAssertionFailed(const CHAR8* file_name, UINTN line_number, EFI_STATUS status);

// The condition is not evaluated when assertions are off, so it must have no effect.
#define ASSERT(condition)                                                                     \
  do {                                                                                        \
    if (AssertionsEnabled() && !(condition)) AssertionFailed(__FILE__, __LINE__, #condition); \
  } while (false)

// The expression is always evaluated.
#define ASSERT_EFI_ERROR(expression)                                                                                   \
  do {                                                                                                                 \
    const EFI_STATUS asserted_status = (expression);                                                                   \
    if (AssertionsEnabled() && EFI_ERROR(asserted_status)) StatusAssertionFailed(__FILE__, __LINE__, asserted_status); \
  } while (false)
