// The memory-mapped UART that carries the debug output: where it may be, set-up and polled transmission.
#pragma once

#include "lib/base/bytes.h"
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

// What the firmware's memory map says of the page that holds the UART's registers.
enum class UartPlace {
  kDevice,       // Memory-mapped IO throughout.
  kUndescribed,  // Nothing: it may be a device that the map leaves out, or nothing at all.
  kNoDevice,     // RAM, or anything else that no store of ours may touch.
};

// `map` is what GetMemoryMap gave, its descriptors `stride` bytes apart.
UartPlace FindUartPlace(ByteSpan map, UINTN stride, UINTN base);

// Whether the identification registers answer as this UART's do. Only reads.
bool UartIdentifies(UINTN base);

// Programs the UART, unless it already runs with these settings, and returns the settings in force. The baud-rate
// divisor is fixed. Settings that the hardware lacks give EFI_INVALID_PARAMETER, and no register is written; a
// transmitter that never drains gives EFI_TIMEOUT, and no register is written either.
Result<UartSettings> UartPortSetUp(UINTN base, UartSettings wanted);

// Sets the UART up with the default settings where the memory map lets a device be at `base` and the registers there
// answer as this UART's: whatever else the map calls a device may sit where the build expects the UART. Otherwise
// EFI_ACCESS_DENIED or EFI_NOT_FOUND, and no register is written.
Result<UartSettings> UartPortClaim(UINTN base, UartPlace place);

// Returns the number of bytes sent: fewer than given once the transmitter has stayed full for as long as a working
// one never does.
size_t UartPortWrite(UINTN base, AsciiView bytes);
