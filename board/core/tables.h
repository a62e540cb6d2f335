// The system table, the tables of services that it points to, and the configuration tables.
#pragma once

#include <span>

#include "uefi/system_table.h"

namespace board {

// Puts the three tables into RAM and sets gST, gBS and gRT. `services` holds what the other files of the core have
// filled in; the remaining boot services are added here. The runtime services are left for a device to fill in.
void StartTables(const EFI_BOOT_SERVICES& services);

// Recomputes the checksum of a table.
void SealTable(EFI_TABLE_HEADER& header);
void SealSystemTables();

uint32_t Crc32(std::span<const uint8_t> bytes);

}  // namespace board
