#include "lib/base/uart.h"

#include <array>
#include <iterator>
#include <optional>

#include "lib/base/io.h"
#include "uefi/memory.h"

namespace {

enum Register : UINTN {
  kData = 0x000,
  kErrorClear = 0x004,
  kFlags = 0x018,
  kIntegerDivisor = 0x024,
  kFractionalDivisor = 0x028,
  kLineControl = 0x02C,
  kControl = 0x030,
  kIdentification0 = 0xFE0,
  kIdentification2 = 0xFE8,
};

// The eight identification registers from kIdentification0 on, each in its low byte. The revision, in the top half
// of the third, varies.
constexpr std::array<UINT8, 8> kIdentification = {0x11, 0x10, 0x04, 0x00, 0x0D, 0xF0, 0x05, 0xB1};
constexpr std::array<UINT8, 8> kIdentificationMask = {0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

constexpr UINTN kWindowSize = 0x1000;

// How many times a flag is read before the UART counts as gone. A byte leaves in well under a millisecond at any
// usual rate, which is thousands of reads on any bus; a million is far more than that.
constexpr UINT32 kPatience = 1'000'000;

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

// Waits until the flags register has `flag` set (or clear, with `set` false), as long as a working UART may take.
Result<void> AwaitFlag(UINTN base, UINT32 flag, bool set) {
  for (UINT32 polls = 0; polls < kPatience; ++polls) {
    if (((TRY(MmioLoad32(base + kFlags)) & flag) != 0) == set) return {};
  }
  return Error(EFI_TIMEOUT);
}

Result<void> Restart(UINTN base, UINT32 line_control) {
  TRY(AwaitFlag(base, kFlagTransmitEmpty, true));
  TRY(MmioStore32(base + kControl, 0));
  TRY(MmioStore32(base + kIntegerDivisor, kDivisor));
  TRY(MmioStore32(base + kFractionalDivisor, 0));
  TRY(MmioStore32(base + kLineControl, line_control));
  TRY(MmioStore32(base + kErrorClear, 0));
  return MmioStore32(base + kControl, kControlRunning);
}

Result<void> Transmit(UINTN base, CHAR8 byte) {
  TRY(AwaitFlag(base, kFlagTransmitFull, false));
  return MmioStore8(base + kData, static_cast<UINT8>(byte));
}

// The type of the range of `map` that holds `address`, if any.
std::optional<UINT32> TypeAt(ByteSpan map, UINTN stride, UINTN address) {
  for (size_t at = 0; stride >= sizeof(EFI_MEMORY_DESCRIPTOR) && at + stride <= map.size(); at += stride) {
    const auto range = ReadAt<EFI_MEMORY_DESCRIPTOR>(map, at);
    if (!range) break;
    if (address >= range->PhysicalStart && address - range->PhysicalStart < EFI_PAGES_TO_SIZE(range->NumberOfPages)) {
      return range->Type;
    }
  }
  return std::nullopt;
}

}  // namespace

UartPlace FindUartPlace(ByteSpan map, UINTN stride, UINTN base) {
  // The window starts at `base` and may straddle two pages; ranges are whole pages.
  const UINTN first_page = base & ~EFI_PAGE_MASK;
  const UINTN last_page = (base + kWindowSize - 1) & ~EFI_PAGE_MASK;
  bool described = false;
  bool undescribed = false;
  for (UINTN page = first_page;; page += EFI_PAGE_SIZE) {
    const std::optional<UINT32> type = TypeAt(map, stride, page);
    if (type && *type != EfiMemoryMappedIO) return UartPlace::kNoDevice;
    (type ? described : undescribed) = true;
    if (page == last_page) break;
  }
  // Half device and half nothing is no device that the map can vouch for.
  if (described && undescribed) return UartPlace::kNoDevice;
  return described ? UartPlace::kDevice : UartPlace::kUndescribed;
}

bool UartIdentifies(UINTN base) {
  for (size_t i = 0; i < kIdentification.size(); ++i) {
    const Result<UINT32> value = MmioLoad32(base + kIdentification0 + i * sizeof(UINT32));
    if (!value || (*value & 0xFF & kIdentificationMask[i]) != kIdentification[i]) return false;
  }
  return true;
}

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

Result<UartSettings> UartPortClaim(UINTN base, UartPlace place) {
  if (place == UartPlace::kNoDevice) return Error(EFI_ACCESS_DENIED);
  if (!UartIdentifies(base)) return Error(EFI_NOT_FOUND);
  return UartPortSetUp(base, {});
}

size_t UartPortWrite(UINTN base, AsciiView bytes) {
  size_t count = 0;
  while (count < bytes.size() && Transmit(base, bytes[count])) ++count;
  return count;
}
