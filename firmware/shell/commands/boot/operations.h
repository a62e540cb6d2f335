// What bcfg's files share. Every failure but want of memory has been announced.
#pragma once

#include "lib/load_option/store.h"
#include "lib/shell/command.h"
#include "shell/commands/boot/messages.h"

namespace shell::bcfg {

// The boot or the driver options, in their order. The command line names an option by its position there.
struct OptionList {
  OptionKind kind;
  Vector<UINT16> order;
};

// An option as it is stored, even one without a path. `unreadable` is the message for a variable that cannot be read.
Result<LOAD_OPTION_RECORD> ReadOption(Invocation& call, OptionKind kind, UINT16 number, EFI_STRING_ID unreadable);

// The path of a new option: of a file, of the same from its partition on, or of a handle.
Result<DevicePath> PathOfFile(Invocation& call, TextView name);
Result<DevicePath> PathFromPartition(Invocation& call, TextView name);
Result<DevicePath> PathOfHandle(Invocation& call, OptionKind kind, UINT64 handle_number);

// Carries out the words behind "-opt": a position, and then a file, a quoted text or a hot key.
Result<void> BcfgSetOptionalData(Invocation& call, const OptionList& list, TextView words);

}  // namespace shell::bcfg
