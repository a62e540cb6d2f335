// Flattened device trees: checking one, and printing it in the source syntax.
#pragma once

#include "lib/base/bytes.h"

namespace treeplant {

// The tree at the start of a file whose bytes are aligned to 8. EFI_LOAD_ERROR unless its header is sound, it fits in
// the file and all of its structure can be read.
Result<void> FdtCheckTree(ByteSpan file);

// The bytes of an installed tree, which only its header can tell. EFI_LOAD_ERROR when that is not sound.
Result<ByteSpan> FdtBytesOf(const void* table);

// Prints to the console, as far as the tree can be read; then EFI_LOAD_ERROR. Its header must be sound.
Result<void> FdtPrintTree(ByteSpan tree);

}  // namespace treeplant
