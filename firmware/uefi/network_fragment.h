// One piece of a packet. Each network protocol has its own name for this record; here they are one type.
#pragma once

#include "uefi/base.h"

struct EFI_FRAGMENT_DATA {
  UINT32 FragmentLength;
  void* FragmentBuffer;
};
static_assert(sizeof(EFI_FRAGMENT_DATA) == 16);
