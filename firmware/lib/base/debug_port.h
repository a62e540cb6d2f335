// Where debug output goes and how a failed assertion ends. Unit tests, which have no UART, link their own.
#pragma once

#include "lib/base/result.h"
#include "lib/base/string.h"

Result<void> DebugSerialInit();
size_t DebugSerialWrite(AsciiView bytes);
[[noreturn]] void LoopForever();
