#include "board/devices/console/serial_port.h"

#include <span>
#include <string>

namespace board {
namespace {

constexpr UINT64 kLowestBaudRate = 50;
constexpr UINT8 kFewestDataBits = 5;
constexpr UINT32 kFifoDepth = 16;
constexpr UINT32 kDefaultTimeoutMicroseconds = 1'000'000;

constexpr UINT32 kSettable =
    EFI_SERIAL_DATA_TERMINAL_READY | EFI_SERIAL_REQUEST_TO_SEND | EFI_SERIAL_HARDWARE_FLOW_CONTROL_ENABLE;
constexpr UINT32 kAlwaysSet = EFI_SERIAL_CLEAR_TO_SEND | EFI_SERIAL_DATA_SET_READY | EFI_SERIAL_OUTPUT_BUFFER_EMPTY;

// Zero stands for the default in every setting.
template <typename T>
constexpr T Or(T value, T default_value) {
  return value != T{} ? value : default_value;
}

}  // namespace

SerialPort::SerialPort(EFI_SIMPLE_TEXT_INPUT_PROTOCOL& input, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& output)
    : input_(input),
      output_(output),
      protocol_{{.Revision = EFI_SERIAL_IO_PROTOCOL_REVISION,
                 .Reset = Member<&SerialPort::Reset>::Call,
                 .SetAttributes = Member<&SerialPort::SetAttributes>::Call,
                 .SetControl = Member<&SerialPort::SetControl>::Call,
                 .GetControl = Member<&SerialPort::GetControl>::Call,
                 .Write = Member<&SerialPort::Write>::Call,
                 .Read = Member<&SerialPort::Read>::Call,
                 .Mode = &mode_},
                this} {
  Reset();
}

EFI_STATUS SerialPort::Reset() {
  control_ = EFI_SERIAL_DATA_TERMINAL_READY | EFI_SERIAL_REQUEST_TO_SEND;
  mode_.ControlMask = kSettable | kAlwaysSet;
  return SetAttributes(0, 0, 0, DefaultParity, 0, DefaultStopBits);
}

EFI_STATUS SerialPort::SetAttributes(UINT64 baud_rate, UINT32 fifo_depth, UINT32 timeout, EFI_PARITY_TYPE parity,
                                     UINT8 data_bits, EFI_STOP_BITS_TYPE stop_bits) {
  baud_rate = Or(baud_rate, kDefaultBaudRate);
  data_bits = Or(data_bits, kDefaultDataBits);
  if (baud_rate < kLowestBaudRate || baud_rate > kDefaultBaudRate || data_bits < kFewestDataBits ||
      data_bits > kDefaultDataBits || fifo_depth > kFifoDepth || parity > SpaceParity || stop_bits > TwoStopBits) {
    return EFI_INVALID_PARAMETER;
  }
  mode_.BaudRate = baud_rate;
  mode_.ReceiveFifoDepth = Or(fifo_depth, kFifoDepth);
  mode_.Timeout = Or(timeout, kDefaultTimeoutMicroseconds);
  mode_.Parity = Or(parity, NoParity);
  mode_.DataBits = data_bits;
  mode_.StopBits = Or(stop_bits, OneStopBit);
  return EFI_SUCCESS;
}

EFI_STATUS SerialPort::SetControl(UINT32 control) {
  if ((control & ~kSettable) != 0) return EFI_UNSUPPORTED;
  control_ = control;
  return EFI_SUCCESS;
}

EFI_STATUS SerialPort::GetControl(UINT32* control) {
  if (control == nullptr) return EFI_INVALID_PARAMETER;
  *control = control_ | kAlwaysSet;
  return EFI_SUCCESS;
}

EFI_STATUS SerialPort::Write(UINTN* size, const void* buffer) {
  if (size == nullptr || (*size != 0 && buffer == nullptr)) return EFI_INVALID_PARAMETER;
  const std::span bytes(static_cast<const UINT8*>(buffer), *size);
  std::u16string text(bytes.begin(), bytes.end());
  std::erase(text, CHAR_NULL);
  output_.OutputString(&output_, text.c_str());
  return EFI_SUCCESS;
}

EFI_STATUS SerialPort::Read(UINTN* size, void* buffer) {
  if (size == nullptr || (*size != 0 && buffer == nullptr)) return EFI_INVALID_PARAMETER;
  const std::span bytes(static_cast<UINT8*>(buffer), std::exchange(*size, 0));
  while (*size < bytes.size()) {
    EFI_INPUT_KEY key;
    if (input_.ReadKeyStroke(&input_, &key) != EFI_SUCCESS) return EFI_TIMEOUT;
    if (key.ScanCode == SCAN_NULL) bytes[(*size)++] = static_cast<UINT8>(key.UnicodeChar);
  }
  return EFI_SUCCESS;
}

}  // namespace board
