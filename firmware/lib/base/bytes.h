// Bytes from outside, and the checked ways to read and write them. Nothing here needs alignment. Numbers are
// little-endian, as the processors' are, unless a name says otherwise.
#pragma once

#include <bit>
#include <span>

#include "lib/base/result.h"
#include "lib/base/string.h"
#include "lib/base/vector.h"

using Bytes = Vector<UINT8>;
using ByteSpan = std::span<const UINT8>;
using MutableByteSpan = std::span<UINT8>;

inline ByteSpan BytesAt(const void* start, size_t size) { return {static_cast<const UINT8*>(start), size}; }
inline MutableByteSpan MutableBytesAt(void* start, size_t size) { return {static_cast<UINT8*>(start), size}; }

template <typename T>
concept PlainRecord = std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> && !requires(T value) { value.data(); };
template <typename T>
concept PlainSequence = requires(T sequence) { sequence.size(); } &&
                        std::is_trivially_copyable_v<std::remove_reference_t<decltype(*std::declval<T>().data())>>;

// The bytes of a number, record or array, or of the elements of a span, vector or text (without a terminator).
ByteSpan BytesOf(const PlainRecord auto& value) { return BytesAt(&value, sizeof(value)); }
ByteSpan BytesOf(const PlainSequence auto& items) {
  return BytesAt(items.data(), items.size() * sizeof(*items.data()));
}
MutableByteSpan MutableBytesOf(PlainRecord auto& value) { return MutableBytesAt(&value, sizeof(value)); }
MutableByteSpan MutableBytesOf(PlainSequence auto&& items) {
  return MutableBytesAt(items.data(), items.size() * sizeof(*items.data()));
}

inline bool BytesEqual(ByteSpan first, ByteSpan second) {
  return first.size() == second.size() &&
         (first.empty() || __builtin_memcmp(first.data(), second.data(), first.size()) == 0);
}

// Reads from front to back. A read past the end fails with EFI_BAD_BUFFER_SIZE and consumes nothing.
class ByteReader {
 public:
  constexpr explicit ByteReader(ByteSpan bytes) : bytes_(bytes) {}

  size_t Position() const { return position_; }
  size_t Remaining() const { return bytes_.size() - position_; }
  bool AtEnd() const { return Remaining() == 0; }
  ByteSpan Rest() const { return bytes_.subspan(position_); }

  Result<ByteSpan> ReadBytes(size_t count) {
    if (count > Remaining()) return Error(EFI_BAD_BUFFER_SIZE);
    position_ += count;
    return bytes_.subspan(position_ - count, count);
  }
  Result<void> Skip(size_t count) { return ReadBytes(count).Status(); }
  Result<void> Seek(size_t position) {
    if (position > bytes_.size()) return Error(EFI_BAD_BUFFER_SIZE);
    position_ = position;
    return {};
  }

  // A copy of the next number or record.
  template <typename T>
    requires std::is_trivially_copyable_v<T>
  Result<T> Read() {
    const ByteSpan bytes = TRY(ReadBytes(sizeof(T)));
    T value;
    __builtin_memcpy(&value, bytes.data(), sizeof(T));
    return value;
  }
  template <typename T>
  Result<T> Peek() const {
    return ByteReader(*this).Read<T>();
  }
  template <std::integral T>
  Result<T> ReadBigEndian() {
    return std::byteswap(TRY(Read<T>()));
  }

  // Both read a text up to and including its terminator, which must be there.
  Result<AsciiView> ReadAscii();
  Result<String> ReadString();

 private:
  ByteSpan bytes_;
  size_t position_ = 0;
};

// The `count` bytes at `offset`, if all of them are there.
inline Result<ByteSpan> Slice(ByteSpan bytes, size_t offset, size_t count) {
  ByteReader reader(bytes);
  TRY(reader.Seek(offset));
  return reader.ReadBytes(count);
}

// A copy of the number or record at `offset`.
template <typename T>
Result<T> ReadAt(ByteSpan bytes, size_t offset = 0) {
  return ByteReader(TRY(Slice(bytes, offset, sizeof(T)))).template Read<T>();
}

// Stores a number or record at an offset that the caller knows to be in range.
void WriteAt(MutableByteSpan bytes, size_t offset, const PlainRecord auto& value) {
  ASSERT(offset <= bytes.size() && sizeof(value) <= bytes.size() - offset);
  __builtin_memcpy(bytes.data() + offset, &value, sizeof(value));
}

// Appends the bytes of each part, as BytesOf gives them.
Result<void> AppendBytes(Bytes& bytes, const auto&... parts) {
  for (ByteSpan part : {BytesOf(parts)...}) TRY(bytes.AppendAll(part));
  return {};
}

// The UCS-2 text in a field, up to its terminator or else to the field's end.
Result<String> StringFromBytes(ByteSpan field);
