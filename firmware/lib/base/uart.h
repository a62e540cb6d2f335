// The memory-mapped UART that carries the debug output: set-up and polled transmission.
#pragma once

#include "lib/base/result.h"
#include "lib/base/string.h"

// Parity and stop bits are numbered as in the serial IO protocol. A 0 asks for the default.
struct UartSettings {
  UINT32 receive_fifo_depth = 0;
  UINT32 parity = 0;
  UINT8 data_bits = 0;
  UINT32 stop_bits = 0;

  bool operator==(const UartSettings&) const = default;
};

// Programs the UART, unless it already runs with these settings, and returns the settings in force. The baud-rate
// divisor is fixed. Settings that the hardware lacks give EFI_INVALID_PARAMETER, and no register is written.
Result<UartSettings> UartPortSetUp(UINTN base, UartSettings wanted);

// Waits for room as long as it takes. Returns the number of bytes.
size_t UartPortWrite(UINTN base, AsciiView bytes);
