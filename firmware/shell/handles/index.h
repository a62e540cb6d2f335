// The small numbers by which the shell shows handles. A handle keeps its number for as long as it exists.
#pragma once

#include "uefi/base.h"

namespace shell {

// 0 for a handle that does not exist, or when there is no memory to number it.
UINTN HandleParsingHandleToIndex(EFI_HANDLE handle);
// Null when no handle has the number.
EFI_HANDLE HandleParsingIndexToHandle(UINTN index);

void FreeHandleIndex();

}  // namespace shell
