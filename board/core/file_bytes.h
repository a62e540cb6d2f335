// Checked reads from a file of unknown quality. Whatever lies outside it is EFI_LOAD_ERROR.
#pragma once

#include <cstring>
#include <span>

#include "lib/base/result.h"

namespace board {

template <typename Byte>
Result<std::span<Byte>> BytesAt(std::span<Byte> bytes, uint64_t offset, uint64_t size) {
  if (offset > bytes.size() || size > bytes.size() - offset) return Error(EFI_LOAD_ERROR);
  return bytes.subspan(offset, size);
}

template <typename T>
Result<T> RecordAt(std::span<const uint8_t> bytes, uint64_t offset) {
  const std::span<const uint8_t> source = TRY(BytesAt(bytes, offset, sizeof(T)));
  T record;
  std::memcpy(&record, source.data(), sizeof(T));
  return record;
}

}  // namespace board
