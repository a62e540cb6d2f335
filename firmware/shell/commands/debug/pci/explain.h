// What `pci -i` says of a function: its header, its Express capability and its extended space.
#pragma once

#include "shell/commands/debug/pci/registers.h"
#include "shell/commands/debug/pci/root_bridge.h"

namespace shell::debug1::pci {

enum class ExtendedView { kDump, kDecode };

struct Inspection {
  const Invocation& call;
  PciFunction function;
  ExtendedView extended;
};

// Each goes on to the next where the function has that part. `config` is the captured first 256 bytes. BARs are sized
// on the live device, and put back.
Result<void> PciExplainHeader(const Inspection& inspection, ByteSpan config);
Result<void> PcieExplainCapability(const Inspection& inspection, UINT8 pointer);
Result<void> PcieExplainExtendedSpace(const Inspection& inspection, size_t lanes);

// The rows of the first `count` BARs between their rules, or "(None)".
void PciExplainBars(const PciFunction& function, const Registers& config, size_t count);

}  // namespace shell::debug1::pci
