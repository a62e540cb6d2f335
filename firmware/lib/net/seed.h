// A starting value for counters that should differ from one boot to the next. It is no secret.
#pragma once

#include "uefi/base.h"

UINT32 NetSeedFromClock();
