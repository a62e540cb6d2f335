// Running a command line for another image: in a nested shell, or in this one when nesting is off.
#pragma once

#include "uefi/shell.h"

namespace shell {

// The Execute member of the shell protocol.
EFI_STATUS EFIAPI ShellProtocolExecute(const EFI_HANDLE* parent_image, const CHAR16* command_line,
                                       const CHAR16* const* environment, EFI_STATUS* command_status);

}  // namespace shell
