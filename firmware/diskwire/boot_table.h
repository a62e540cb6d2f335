// The iSCSI Boot Firmware Table, from which an operating system learns how to log in again.
#pragma once

#include "diskwire/session/login.h"
#include "uefi/acpi.h"

namespace diskwire {

struct BootTablePort {
  const Account& account;
  bool is_logged_in;
  std::array<UINT8, 6> mac;
  UINT16 vlan_id;
  UINT16 pci_location;
};

// With the OEM's ids of `model`, and as many of the ports as there is room for.
Result<Bytes> BuildBootTable(std::span<const BootTablePort> ports, const EFI_ACPI_DESCRIPTION_HEADER& model);

// Replaces the table by one of the interfaces that are started now, or removes it when there is none.
Result<void> IScsiPublishBootTable();

}  // namespace diskwire
