// Reading a file piece by piece, as a copy or a display of its contents does, so that no file needs room for all of it
// at once.
#pragma once

#include "lib/base/function_ref.h"
#include "lib/services/file.h"

inline constexpr size_t PcdShellCopyChunkSize = 4096;

// Hands the rest of a file to `take`, piece by piece, up to the first failure of either.
Result<void> ForEachChunk(FileRef file, FunctionRef<Result<void>(ByteSpan)> take);
