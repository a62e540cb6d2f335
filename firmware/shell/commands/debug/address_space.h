// Single items of 1, 2, 4 or 8 bytes in memory, device registers, ports or PCI configuration space.
#pragma once

#include "lib/base/result.h"
#include "uefi/cpu_io.h"
#include "uefi/pci_root_bridge_io.h"

namespace shell::debug1 {

// An address is 0xSSBBDDFFRR for PCI, and 0xSSBBDDFFRRR for PCI Express.
enum MM_ACCESS_KIND { MmKindMemory, MmKindMmio, MmKindIo, MmKindPci, MmKindPcie };

class AddressSpace {
 public:
  // Finds the protocols that serve an address. Only configuration space cannot do without a root bridge: there it is
  // EFI_NOT_FOUND if the machine has none, and EFI_INVALID_PARAMETER if none has the segment and bus.
  static Result<AddressSpace> MmLocateIoProtocols(MM_ACCESS_KIND kind, UINT64 address, size_t item_size);

  Result<UINT64> Read(UINT64 address) const;
  Result<void> Write(UINT64 address, UINT64 value) const { return MmAccess(Direction::kWrite, address, value); }

 private:
  enum class Direction { kRead, kWrite };

  // The item lies in the low bytes of `value`.
  Result<void> MmAccess(Direction direction, UINT64 address, UINT64& value) const;

  MM_ACCESS_KIND kind_ = MmKindMemory;
  size_t item_size_ = 1;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* bridge_ = nullptr;
  EFI_CPU_IO2_PROTOCOL* processor_ = nullptr;
};

}  // namespace shell::debug1
