#include "lib/base/debug_port.h"

#include "lib/base/bytes.h"
#include "lib/base/tables.h"
#include "lib/base/uart.h"

namespace {

// The UART's address once it has been found safe and set up; 0 while the image has none to use.
constinit UINTN gUartBase = 0;

// What the firmware's memory map says of the UART's page. A map that can't be read vouches for nothing.
UartPlace PlaceInMemoryMap(UINTN base) {
  // Most maps fit here, and then reading one allocates nothing.
  constexpr size_t kOnStack = 64 * sizeof(EFI_MEMORY_DESCRIPTOR);
  // A block of pool may itself split a range or two.
  constexpr UINTN kRoomToGrow = 8 * sizeof(EFI_MEMORY_DESCRIPTOR);
  alignas(EFI_MEMORY_DESCRIPTOR) UINT8 on_stack[kOnStack];
  UINTN size = sizeof(on_stack);
  UINTN key = 0;
  UINTN stride = 0;
  UINT32 version = 0;
  EFI_STATUS status =
      gBS->GetMemoryMap(&size, reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(on_stack), &key, &stride, &version);
  if (status == EFI_SUCCESS) return FindUartPlace(ByteSpan(on_stack, size), stride, base);
  if (status != EFI_BUFFER_TOO_SMALL) return UartPlace::kNoDevice;

  size += kRoomToGrow;
  Result<Bytes> map = Bytes::WithSize(size);
  if (!map) return UartPlace::kNoDevice;
  status = gBS->GetMemoryMap(&size, reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(map->data()), &key, &stride, &version);
  if (status != EFI_SUCCESS) return UartPlace::kNoDevice;
  return FindUartPlace(ByteSpan(map->data(), size), stride, base);
}

}  // namespace

// The UART is used only where the memory map lets a device be at its address and the registers answer as the UART's.
// An address of 0 leaves it out of the build.
[[gnu::weak]] Result<void> DebugSerialInit() {
  constexpr UINTN kBase = ORVIX_UART_BASE;
  if constexpr (kBase == 0) return Error(EFI_UNSUPPORTED);
  TRY(UartPortClaim(kBase, PlaceInMemoryMap(kBase)));
  gUartBase = kBase;
  return {};
}

[[gnu::weak]] size_t DebugSerialWrite(AsciiView bytes) {
  if (gUartBase == 0) return 0;
  const size_t sent = UartPortWrite(gUartBase, bytes);
  // A UART that has stopped draining gets nothing more from this image.
  if (sent < bytes.size()) gUartBase = 0;
  return sent;
}

[[gnu::weak]] void LoopForever() {
  // An endless loop without an effect would be undefined.
  while (true) asm volatile("");
}
