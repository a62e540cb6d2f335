// The shell's name in the firmware volume, by which the boot manager knows it. The shell's messages go by it too.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID SHELL_FILE_GUID = "36465793-69f5-4f23-99b4-0aaf0173606e"_guid;
