// The memory, IO and configuration spaces, served as a PCI root bridge for each segment and as CPU IO.
//
// Memory is the RAM and the bridge's two windows. The windows and the ports keep what is written to them, as if plain
// registers stood behind. Any other address is refused, and so is one that is not a multiple of the width.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "board/core/device.h"
#include "board/core/path_bytes.h"
#include "board/devices/pci/function.h"
#include "lib/base/served.h"
#include "uefi/cpu_io.h"
#include "uefi/pci_root_bridge_io.h"

namespace board {

struct AddressRange {
  UINT64 base;
  UINT64 size;

  bool Holds(UINT64 address, UINT64 length) const {
    return address >= base && address - base < size && length <= size - (address - base);
  }
};

inline constexpr AddressRange kPorts = {0, 0x1'0000};
inline constexpr AddressRange kLowWindow = {0xC000'0000, 0x1000'0000};
inline constexpr AddressRange kHighWindow = {0x80'0000'0000, 0x1'0000'0000};

class Pci final : public Device {
 public:
  explicit Pci(PciFunctions functions);

  void PowerOn() override;

 private:
  enum class Space { kMemory, kIo, kConfiguration };

  // What one protocol instance reaches. The two protocols number their widths alike.
  class Gate {
   public:
    Gate(Pci& pci, UINT16 segment) : pci_(pci), segment_(segment) {}

    // Fills in a pair of Read and Write members.
    template <Space kSpace, typename Width, typename Access>
    static void Serve(Access& access);
    EFI_STATUS Configuration(void** resources);

   protected:
    std::vector<UINT8> resources_;

   private:
    template <Space kSpace, typename Width, typename Buffer>
    Result<void> Transfer(Width width, UINT64 address, UINTN count, Buffer* buffer);

    Pci& pci_;
    const UINT16 segment_;
  };

  class RootBridge : Gate {
   public:
    // The first bridge has the windows and the ports.
    RootBridge(Pci& pci, UINT16 segment, UINT32 index);
    void Install();

   private:
    PathBytes path_;
    Served<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL, Gate> protocol_{{}, this};
  };

  static bool Decodes(Space space, UINT64 address, UINT64 length);
  UINT8 Load(Space space, UINT16 segment, UINT64 address);
  void Store(Space space, UINT16 segment, UINT64 address, UINT8 value);
  PciFunction* FunctionAt(UINT16 segment, UINT64 address);

  const PciFunctions at_power_on_;
  PciFunctions functions_;
  std::map<std::pair<Space, UINT64>, UINT8> registers_;
  std::list<RootBridge> bridges_;
  Gate processor_{*this, 0};
  Served<EFI_CPU_IO2_PROTOCOL, Gate> cpu_io_{{}, &processor_};
};

// Those of a file of `lspci -xxxx`, or the built-in ones for an empty path. A file that won't do ends the process.
PciFunctions LoadPciFunctions(const std::string& path);

}  // namespace board
