// The driver binding that puts the text protocols on a child of the serial port.
#pragma once

#include "board/core/path_bytes.h"
#include "board/devices/console/serial_port.h"
#include "board/devices/console/text_input.h"
#include "board/devices/console/text_output.h"
#include "lib/base/served.h"
#include "uefi/driver_model.h"

namespace board {

class TerminalDriver {
 public:
  // Installs the port's handle and the binding.
  TerminalDriver(SerialPort& port, TextInput& input, TextOutput& output);
  TerminalDriver(const TerminalDriver&) = delete;
  TerminalDriver& operator=(const TerminalDriver&) = delete;

 private:
  EFI_STATUS Supported(EFI_HANDLE controller, const EFI_DEVICE_PATH_PROTOCOL* remaining_path);
  EFI_STATUS Start(EFI_HANDLE controller, const EFI_DEVICE_PATH_PROTOCOL* remaining_path);
  EFI_STATUS Stop(EFI_HANDLE controller, UINTN child_count, const EFI_HANDLE* children);

  void CreateTerminal();
  EFI_STATUS OpenPort(EFI_HANDLE user, UINT32 attributes);
  EFI_STATUS ClosePort(EFI_HANDLE user);

  TextInput& input_;
  TextOutput& output_;
  PathBytes port_path_;
  PathBytes terminal_path_;
  EFI_HANDLE port_ = nullptr;
  EFI_HANDLE terminal_ = nullptr;
  Served<EFI_DRIVER_BINDING_PROTOCOL, TerminalDriver> binding_;
};

}  // namespace board
