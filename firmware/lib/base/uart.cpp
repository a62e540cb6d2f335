#include "lib/base/uart.h"

#include <iterator>

#include "lib/base/io.h"

namespace {

enum Register : UINTN {
  kData = 0x000,
  kErrorClear = 0x004,
  kFlags = 0x018,
  kIntegerDivisor = 0x024,
  kFractionalDivisor = 0x028,
  kLineControl = 0x02C,
  kControl = 0x030,
  kIdentification2 = 0xFE8,
};

constexpr UINT32 kFlagTransmitFull = 0x20;
constexpr UINT32 kFlagTransmitEmpty = 0x80;

constexpr UINT32 kControlEnabled = 0x001;
constexpr UINT32 kControlRunning = 0x301;

constexpr UINT32 kLineTwoStopBits = 0x08;
constexpr UINT32 kLineFifos = 0x10;
constexpr UINT32 kLineDataBitsShift = 5;
// By parity: default, none, even, odd, mark, space.
constexpr UINT32 kLineParity[] = {0x00, 0x00, 0x06, 0x02, 0x86, 0x82};

constexpr UINT32 kNoParity = 1;
constexpr UINT32 kOneStopBit = 1;
constexpr UINT32 kTwoStopBits = 3;
constexpr UINT8 kFewestDataBits = 5;
constexpr UINT8 kMostDataBits = 8;
constexpr UINT32 kDivisor = 4;

constexpr UINT32 kShallowFifo = 16;
constexpr UINT32 kDeepFifo = 32;
constexpr UINT32 kLastShallowRevision = 2;

Result<UINT32> FifoDepth(UINTN base, UINT32 wanted) {
  if (wanted != 0 && wanted < kDeepFifo) return 1;
  const UINT32 revision = TRY(MmioLoad32(base + kIdentification2)) >> 4 & 0xF;
  return revision > kLastShallowRevision ? kDeepFifo : kShallowFifo;
}

Result<UINT32> LineControl(const UartSettings& settings) {
  if (settings.parity >= std::size(kLineParity) || settings.data_bits < kFewestDataBits ||
      settings.data_bits > kMostDataBits || (settings.stop_bits != kOneStopBit && settings.stop_bits != kTwoStopBits)) {
    return Error(EFI_INVALID_PARAMETER);
  }
  return (settings.receive_fifo_depth > 1 ? kLineFifos : 0) | kLineParity[settings.parity] |
         static_cast<UINT32>(settings.data_bits - kFewestDataBits) << kLineDataBitsShift |
         (settings.stop_bits == kTwoStopBits ? kLineTwoStopBits : 0);
}

Result<bool> IsRunningWith(UINTN base, UINT32 line_control) {
  if ((TRY(MmioLoad32(base + kControl)) & kControlEnabled) == 0) return false;
  if (TRY(MmioLoad32(base + kLineControl)) != line_control) return false;
  if (TRY(MmioLoad32(base + kIntegerDivisor)) != kDivisor) return false;
  return TRY(MmioLoad32(base + kFractionalDivisor)) == 0;
}

Result<void> Restart(UINTN base, UINT32 line_control) {
  while ((TRY(MmioLoad32(base + kFlags)) & kFlagTransmitEmpty) == 0) {
  }
  TRY(MmioStore32(base + kControl, 0));
  TRY(MmioStore32(base + kIntegerDivisor, kDivisor));
  TRY(MmioStore32(base + kFractionalDivisor, 0));
  TRY(MmioStore32(base + kLineControl, line_control));
  TRY(MmioStore32(base + kErrorClear, 0));
  return MmioStore32(base + kControl, kControlRunning);
}

Result<void> Transmit(UINTN base, CHAR8 byte) {
  while ((TRY(MmioLoad32(base + kFlags)) & kFlagTransmitFull) != 0) {
  }
  return MmioStore8(base + kData, static_cast<UINT8>(byte));
}

}  // namespace

Result<UartSettings> UartPortSetUp(UINTN base, UartSettings wanted) {
  const UINT32 depth = TRY(FifoDepth(base, wanted.receive_fifo_depth));
  const UartSettings settings{
      .receive_fifo_depth = depth,
      .parity = wanted.parity != 0 ? wanted.parity : kNoParity,
      .data_bits = wanted.data_bits != 0 ? wanted.data_bits : kMostDataBits,
      .stop_bits = wanted.stop_bits != 0 ? wanted.stop_bits : kOneStopBit,
  };
  const UINT32 line_control = TRY(LineControl(settings));
  if (!TRY(IsRunningWith(base, line_control))) TRY(Restart(base, line_control));
  return settings;
}

size_t UartPortWrite(UINTN base, AsciiView bytes) {
  size_t count = 0;
  while (count < bytes.size() && Transmit(base, bytes[count])) ++count;
  return count;
}
