#include "lib/base/debug_port.h"

#include "lib/base/uart.h"

[[gnu::weak]] Result<void> DebugSerialInit() { return UartPortSetUp(ORVIX_UART_BASE, {}).Status(); }

[[gnu::weak]] size_t DebugSerialWrite(AsciiView bytes) { return UartPortWrite(ORVIX_UART_BASE, bytes); }

[[gnu::weak]] void LoopForever() {
  // An endless loop without an effect would be undefined.
  while (true) asm volatile("");
}
