// A growing array in pool memory. Whatever may allocate returns a Result, and leaves the vector as it was on failure.
// A vector converts to std::span; growing it moves its elements, so records that others point to are held as
// Vector<Owned<T>>.
#pragma once

#include <span>
#include <type_traits>
#include <utility>

#include "lib/base/pool.h"
#include "lib/base/result.h"

template <typename T>
class Vector {
 public:
  using value_type = T;

  static Result<Vector> Copy(std::span<const T> items) {
    Vector vector;
    TRY(vector.AppendAll(items));
    return vector;
  }
  // `count` elements with their default value: zero, for numbers.
  static Result<Vector> WithSize(size_t count) {
    Vector vector;
    TRY(vector.Resize(count));
    return vector;
  }
  // `count` elements that hold whatever the pool held, for a caller who overwrites them all before reading any.
  static Result<Vector> ForOverwrite(size_t count)
    requires std::is_trivial_v<T>
  {
    Vector vector;
    TRY(vector.Reserve(count));
    vector.size_ = count;
    return vector;
  }
  // Takes over a pool block from the firmware.
  static Vector Adopt(T* block, size_t count) {
    Vector vector;
    vector.items_ = block;
    vector.size_ = vector.capacity_ = block != nullptr ? count : 0;
    return vector;
  }

  constexpr Vector() = default;
  constexpr Vector(Vector&& other) noexcept { Swap(other); }
  Vector& operator=(Vector&& other) noexcept {
    Vector(std::move(other)).Swap(*this);
    return *this;
  }
  ~Vector() {
    Clear();
    if (items_ != nullptr) PoolRelease(items_);
  }

  // The standard library's names, so that a vector reads like a span.
  T* data() { return items_; }
  const T* data() const { return items_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T* begin() { return items_; }
  T* end() { return items_ + size_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + size_; }
  T& operator[](size_t index) { return items_[Checked(index)]; }
  const T& operator[](size_t index) const { return items_[Checked(index)]; }
  T& front() { return (*this)[0]; }
  const T& front() const { return (*this)[0]; }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  std::span<T> Span() { return {items_, size_}; }
  std::span<const T> Span() const { return {items_, size_}; }

  // Makes room for `count` elements in all; until then, adding cannot fail.
  Result<void> Reserve(size_t count) {
    if (count <= capacity_) return {};
    TRY(Grow(count));
    return {};
  }

  Result<void> Append(T item) {
    if (size_ == capacity_) TRY(Grow(size_ + 1));
    new (items_ + size_++) T(std::move(item));
    return {};
  }
  // The items may be the vector's own.
  Result<void> AppendAll(std::span<const T> items) {
    Owned<void> old_block;
    if (items.size() > capacity_ - size_) old_block = TRY(Grow(size_ + items.size()));
    if constexpr (std::is_trivially_copyable_v<T>) {
      if (!items.empty()) __builtin_memcpy(end(), items.data(), items.size_bytes());
      size_ += items.size();
    } else {
      for (const T& item : items) new (items_ + size_++) T(item);
    }
    return {};
  }
  Result<void> Insert(size_t index, T item) {
    TRY(OpenGap(index, 1));
    new (items_ + index) T(std::move(item));
    return {};
  }
  // The items must not be the vector's own.
  Result<void> InsertAll(size_t index, std::span<const T> items) {
    TRY(OpenGap(index, items.size()));
    if constexpr (std::is_trivially_copyable_v<T>) {
      if (!items.empty()) __builtin_memcpy(items_ + index, items.data(), items.size_bytes());
    } else {
      for (const T& item : items) new (items_ + index++) T(item);
    }
    return {};
  }
  // Added elements have their default value.
  Result<void> Resize(size_t count) {
    TRY(Reserve(count));
    Truncate(count);
    if constexpr (std::is_trivial_v<T>) {
      if (count > size_) __builtin_memset(end(), 0, (count - size_) * sizeof(T));
      size_ = count;
    } else {
      while (size_ < count) new (items_ + size_++) T();
    }
    return {};
  }

  void Erase(size_t index, size_t count = 1) {
    ASSERT(index <= size_ && count <= size_ - index);
    for (size_t i = index; i < index + count; ++i) items_[i].~T();
    Relocate(items_ + index, items_ + index + count, size_ - index - count);
    size_ -= count;
  }
  // Both return how many went.
  size_t EraseIf(auto&& matches) {
    size_t kept = 0;
    for (size_t i = 0; i < size_; ++i) {
      if (matches(items_[i])) continue;
      if (kept != i) items_[kept] = std::move(items_[i]);
      ++kept;
    }
    const size_t erased = size_ - kept;
    Truncate(kept);
    return erased;
  }
  size_t EraseAll(const auto& value) {
    return EraseIf([&value](const T& item) { return item == value; });
  }
  T Take(size_t index) {
    T item = std::move((*this)[index]);
    Erase(index);
    return item;
  }
  T TakeLast() { return Take(size_ - 1); }
  // Both keep the memory; assigning {} gives it back.
  void Truncate(size_t count) {
    if constexpr (std::is_trivially_destructible_v<T>) {
      if (size_ > count) size_ = count;
    } else {
      while (size_ > count) items_[--size_].~T();
    }
  }
  void Clear() { Truncate(0); }

  // The first element that matches, or null.
  T* FindIf(auto&& matches) {
    for (T& item : *this) {
      if (matches(item)) return &item;
    }
    return nullptr;
  }
  const T* FindIf(auto&& matches) const { return const_cast<Vector*>(this)->FindIf(matches); }
  bool Contains(const auto& value) const {
    return FindIf([&value](const T& item) { return item == value; }) != nullptr;
  }
  // The position of an element of this very vector.
  size_t IndexOf(const T* item) const { return Checked(static_cast<size_t>(item - items_)); }

  // Hands the pool block, which is null if none was ever needed, to a caller across the firmware boundary.
  [[nodiscard]] T* Release() {
    size_ = capacity_ = 0;
    return std::exchange(items_, nullptr);
  }

 private:
  constexpr void Swap(Vector& other) {
    std::swap(items_, other.items_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  size_t Checked(size_t index) const {
    ASSERT(index < size_);
    return index;
  }

  // Moves elements to raw memory, which may overlap them, and leaves raw memory behind.
  static void Relocate(T* to, T* from, size_t count) {
    if (count == 0 || to == from) return;
    if constexpr (std::is_trivially_copyable_v<T>) {
      __builtin_memmove(static_cast<void*>(to), from, count * sizeof(T));
    } else {
      for (size_t step = 0; step < count; ++step) {
        const size_t i = to < from ? step : count - 1 - step;
        new (to + i) T(std::move(from[i]));
        from[i].~T();
      }
    }
  }

  // Moves to a block for at least `count` elements, at least twice as large as the old one, which it returns.
  [[gnu::noinline]] Result<Owned<void>> Grow(size_t count) {
    static_assert(alignof(T) <= kPoolAlignment);
    constexpr size_t kSmallestBlock = 32;
    if (count > PTRDIFF_MAX / 2 / sizeof(T)) return Error(EFI_OUT_OF_RESOURCES);
    if (count < 2 * capacity_) count = 2 * capacity_;
    if (count < kSmallestBlock / sizeof(T)) count = kSmallestBlock / sizeof(T);
    T* block = static_cast<T*>(PoolAlloc(count * sizeof(T)));
    if (block == nullptr) return Error(EFI_OUT_OF_RESOURCES);
    Relocate(block, items_, size_);
    capacity_ = count;
    return Owned<void>(std::exchange(items_, block));
  }

  Result<void> OpenGap(size_t index, size_t count) {
    ASSERT(index <= size_);
    TRY(Reserve(size_ + count));
    Relocate(items_ + index + count, items_ + index, size_ - index);
    size_ += count;
    return {};
  }

  T* items_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// A vector that keeps up to `kInline` elements inside itself, for the short lists that a busy path builds and drops
// again, such as the words of a command: they then take no pool. Only for elements that can be copied as bytes.
template <typename T, size_t kInline>
class InlineVector {
  static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= kPoolAlignment);

 public:
  InlineVector() = default;
  InlineVector(InlineVector&& other) noexcept { *this = std::move(other); }
  InlineVector& operator=(InlineVector&& other) noexcept {
    if (this == &other) return *this;
    Release();
    if (other.IsInline()) {
      __builtin_memcpy(inline_, other.inline_, other.size_ * sizeof(T));
    } else {
      items_ = std::exchange(other.items_, other.inline_);
    }
    capacity_ = std::exchange(other.capacity_, kInline);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }
  ~InlineVector() { Release(); }

  const T* data() const { return items_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + size_; }
  const T& operator[](size_t index) const {
    ASSERT(index < size_);
    return items_[index];
  }
  T& back() {
    ASSERT(size_ > 0);
    return items_[size_ - 1];
  }
  operator std::span<const T>() const { return {items_, size_}; }

  // Makes room for `count` elements in all; until then, adding cannot fail.
  Result<void> Reserve(size_t count) { return count <= capacity_ ? Result<void>() : Grow(count); }
  Result<void> Append(T item) {
    if (size_ == capacity_) TRY(Grow(size_ + 1));
    items_[size_++] = item;
    return {};
  }
  // Keeps the memory, like a vector.
  void Clear() { size_ = 0; }

 private:
  bool IsInline() const { return items_ == inline_; }
  void Release() {
    if (!IsInline()) PoolRelease(std::exchange(items_, inline_));
  }

  // Moves the elements to a block of pool at least twice as large. A failure leaves them where they were.
  [[gnu::noinline]] Result<void> Grow(size_t count) {
    if (count > PTRDIFF_MAX / 2 / sizeof(T)) return Error(EFI_OUT_OF_RESOURCES);
    if (count < 2 * capacity_) count = 2 * capacity_;
    T* block = static_cast<T*>(PoolAlloc(count * sizeof(T)));
    if (block == nullptr) return Error(EFI_OUT_OF_RESOURCES);
    __builtin_memcpy(block, items_, size_ * sizeof(T));
    Release();
    items_ = block;
    capacity_ = count;
    return {};
  }

  T inline_[kInline];
  T* items_ = inline_;
  size_t capacity_ = kInline;
  size_t size_ = 0;
};
