// Copying, filling and comparing ranges of bytes. Every length counts bytes, and a length of 0 touches nothing.
#pragma once

#include "uefi/base.h"

void* MemZero(void* buffer, size_t length);
void* MemFill(void* buffer, size_t length, UINT8 value);
// The buffer is aligned and the length even.
void* MemFill16(void* buffer, size_t length, UINT16 value);
// The ranges may overlap.
void* MemCopy(void* destination, const void* source, size_t length);
// 0 when equal, otherwise the difference of the first bytes that differ.
INTN MemCompare(const void* first, const void* second, size_t length);

// For GUIDs at any address, as in device paths and packets. Aligned ones just use = and ==.
void* GuidCopy(void* destination, const void* source);
bool GuidEquals(const void* first, const void* second);
