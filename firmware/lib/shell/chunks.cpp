#include "lib/shell/chunks.h"

Result<void> ForEachChunk(FileRef file, FunctionRef<Result<void>(ByteSpan)> take) {
  Bytes chunk = TRY(Bytes::WithSize(PcdShellCopyChunkSize));
  while (true) {
    const size_t count = TRY(file.Read(chunk));
    if (count == 0) return {};
    TRY(take(chunk.Span().first(count)));
  }
}
