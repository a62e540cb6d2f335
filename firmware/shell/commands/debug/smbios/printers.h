// What smbiosview says of one structure, and of the event log that a structure points to.
#pragma once

#include "shell/commands/debug/smbios/decoder.h"
#include "shell/commands/debug/smbios/table.h"

namespace shell::debug1::smbios {

// Fields that lie beyond the structure's length are left out.
Result<void> PrintStructure(const Printer& out, const Structure& structure);

// The list of supported events and then, if it lies in memory, the log itself.
Result<void> PrintEventLog(const Printer& out, const Structure& structure);

}  // namespace shell::debug1::smbios
