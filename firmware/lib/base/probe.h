// The firmware's way of returning data of unknown size: ask, allocate what it answers, ask again.
#pragma once

#include "lib/base/result.h"
#include "lib/base/vector.h"

// Calls `EFI_STATUS call(UINTN* size_in_bytes, T* buffer)` until the buffer is large enough, and returns what it
// stored. A good guess at the number of elements saves the first call.
template <typename T = UINT8>
Result<Vector<T>> ProbeAndFetch(auto&& call, size_t guess = 0) {
  // The data may grow between two calls, but a service that never settles must not hang the machine.
  constexpr int kAttempts = 8;
  Vector<T> buffer = TRY(Vector<T>::WithSize(guess));
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    UINTN size = buffer.size() * sizeof(T);
    const EFI_STATUS status = call(&size, buffer.data());
    if (status != EFI_BUFFER_TOO_SMALL) {
      TRY(status);
      buffer.Truncate(size / sizeof(T));
      return buffer;
    }
    TRY(buffer.Resize(size / sizeof(T) + (size % sizeof(T) != 0 ? 1 : 0)));
  }
  return Error(EFI_BUFFER_TOO_SMALL);
}
