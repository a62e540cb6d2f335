// Configuration strings, in which a setup page and the form browser exchange the bytes of a storage. A header,
// "GUID=…&NAME=…&PATH=…", names the storage; elements, "&OFFSET=…&WIDTH=…[&VALUE=…]", follow it.
#pragma once

#include <optional>

#include "lib/base/bytes.h"

// A header in lower-case hexadecimal. What is null or empty gets an empty value. A `driver` must have a device path.
Result<String> HiiBuildConfigHeader(const EFI_GUID* guid, TextView name, EFI_HANDLE driver);

// Puts the hexadecimal digits of every value into lower case.
void HiiConfigStringLowerHex(std::span<CHAR16> text);

// Whether both texts have a stretch from `start` up to `stop`, and the same one.
bool HiiConfigSubStringEqual(TextView first, TextView second, TextView start, TextView stop);

// Whether `header` names this GUID and this name, in lower case. What is null or empty matches anything.
bool HiiConfigHeaderMatches(TextView header, const EFI_GUID* guid, TextView name);

// Adds the element that asks for all of a storage of `size` bytes.
Result<void> HiiAppendWholeRange(String& request, size_t size);

// Answers `request` with the bytes of `block`.
Result<String> HiiConfigBlockToResponse(const CHAR16* request, ByteSpan block);

// Stores the values of `response` in `block`. Its other bytes stay as they are.
Result<void> HiiConfigResponseToBlock(const CHAR16* response, MutableByteSpan block);

// The browser's uncommitted copy of a storage, which exists while one of its forms is shown.

// Its elements, without a header and without the first '&'.
Result<String> HiiBrowserCallbackData(const EFI_GUID& guid, TextView name);
// Changes it by such elements.
Result<void> HiiBrowserCallbackData(const EFI_GUID& guid, TextView name, CHAR16* elements);

Result<void> HiiReadBrowserData(const EFI_GUID& guid, TextView name, MutableByteSpan block);
// Writes the ranges that `elements` ("&OFFSET=…&WIDTH=…") name, by default all of the block.
Result<void> HiiWriteBrowserData(const EFI_GUID& guid, TextView name, ByteSpan block, TextView elements = {});
