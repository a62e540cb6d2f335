// The serial IO protocol of the port that the console hangs on.
#pragma once

#include "lib/base/served.h"
#include "uefi/console.h"
#include "uefi/serial_io.h"

namespace board {

// Its bytes are the console's characters. It checks and keeps the line settings, which mean nothing to the host.
class SerialPort {
 public:
  static constexpr UINT64 kDefaultBaudRate = 115200;
  static constexpr UINT8 kDefaultDataBits = 8;

  SerialPort(EFI_SIMPLE_TEXT_INPUT_PROTOCOL& input, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& output);
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  EFI_SERIAL_IO_PROTOCOL* protocol() { return protocol_.get(); }

 private:
  EFI_STATUS Reset();
  EFI_STATUS SetAttributes(UINT64 baud_rate, UINT32 fifo_depth, UINT32 timeout, EFI_PARITY_TYPE parity, UINT8 data_bits,
                           EFI_STOP_BITS_TYPE stop_bits);
  EFI_STATUS SetControl(UINT32 control);
  EFI_STATUS GetControl(UINT32* control);
  EFI_STATUS Write(UINTN* size, const void* buffer);
  EFI_STATUS Read(UINTN* size, void* buffer);

  EFI_SIMPLE_TEXT_INPUT_PROTOCOL& input_;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& output_;
  UINT32 control_ = 0;
  EFI_SERIAL_IO_MODE mode_{};
  Served<EFI_SERIAL_IO_PROTOCOL, SerialPort> protocol_{};
};

}  // namespace board
