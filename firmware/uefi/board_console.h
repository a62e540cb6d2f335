// The vendor nodes of the board's default console path: its serial port, and the kind of terminal on it.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID CONSOLE_SERIAL_PORT_DEVICE_PATH_GUID = "d3987d4b-971a-435f-8caf-4967eb627241"_guid;
inline constexpr EFI_GUID CONSOLE_TERMINAL_TYPE_GUID = "7d916d80-5bb1-458c-a48f-e25fdd51ef94"_guid;
