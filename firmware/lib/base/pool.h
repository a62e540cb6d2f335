// Memory from the firmware, and its owners. Code takes it through Make, Vector and String; the bare functions are for
// the firmware boundary and return null when memory has run out.
#pragma once

#include <span>

#include "lib/base/result.h"
#include "uefi/memory.h"

void* PoolAllocOfType(EFI_MEMORY_TYPE type, size_t size);
void* PoolAllocZeroedOfType(EFI_MEMORY_TYPE type, size_t size);
void* PoolAllocCopyOfType(EFI_MEMORY_TYPE type, size_t size, const void* buffer);
// What is added is zeroed. On failure the old block stays valid.
void* PoolReallocOfType(EFI_MEMORY_TYPE type, size_t old_size, size_t new_size, void* old_buffer);
void PoolRelease(const void* buffer);

inline void* PoolAlloc(size_t size) { return PoolAllocOfType(EfiBootServicesData, size); }
inline void* PoolAllocZeroed(size_t size) { return PoolAllocZeroedOfType(EfiBootServicesData, size); }
inline void* PoolAllocCopy(size_t size, const void* buffer) {
  return PoolAllocCopyOfType(EfiBootServicesData, size, buffer);
}
inline void* PoolRealloc(size_t old_size, size_t new_size, void* old_buffer) {
  return PoolReallocOfType(EfiBootServicesData, old_size, new_size, old_buffer);
}

// The one owner of an object in pool memory: made by Make, or handed over by the firmware.
template <typename T>
class Owned {
 public:
  constexpr Owned() = default;
  constexpr Owned(std::nullptr_t) {}
  constexpr explicit Owned(T* object) : object_(object) {}
  constexpr Owned(Owned&& other) noexcept : object_(other.Release()) {}
  template <typename Derived>
    requires(std::is_convertible_v<Derived*, T*>)
  constexpr Owned(Owned<Derived>&& other) : object_(other.Release()) {
    static_assert(std::has_virtual_destructor_v<T> || std::same_as<const Derived, const T>);
  }
  Owned& operator=(Owned&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ~Owned() { Reset(); }

  constexpr T* Get() const { return object_; }
  constexpr T* operator->() const { return object_; }
  constexpr std::add_lvalue_reference_t<T> operator*() const { return *object_; }
  constexpr explicit operator bool() const { return object_ != nullptr; }

  // Hands the object to a caller across the firmware boundary.
  [[nodiscard]] constexpr T* Release() { return std::exchange(object_, nullptr); }

  // Where a firmware call stores a block that its caller must free.
  T** Out() {
    Reset();
    return &object_;
  }

  void Reset(T* replacement = nullptr) {
    T* old = std::exchange(object_, replacement);
    if (old == nullptr) return;
    const void* block = old;
    if constexpr (std::is_polymorphic_v<T>) block = dynamic_cast<const void*>(old);
    if constexpr (!std::is_void_v<T>) old->~T();
    PoolRelease(block);
  }

 private:
  T* object_ = nullptr;
};

// The alignment of every pool block.
inline constexpr size_t kPoolAlignment = 8;

// A new object in pool memory. Without arguments, its plain fields are zero.
template <typename T, typename... Arguments>
Result<Owned<T>> Make(Arguments&&... arguments) {
  static_assert(alignof(T) <= kPoolAlignment);
  void* block = PoolAlloc(sizeof(T));
  if (block == nullptr) return Error(EFI_OUT_OF_RESOURCES);
  return Owned<T>(new (block) T(std::forward<Arguments>(arguments)...));
}

// The owner of whole pages.
class Pages {
 public:
  // Enough pages for `size` bytes, and at least one. With a `highest` address, none of their bytes lies above it.
  static Result<Pages> Allocate(EFI_MEMORY_TYPE type, size_t size, EFI_PHYSICAL_ADDRESS highest = UINT64_MAX);

  constexpr Pages() = default;
  Pages(Pages&& other) noexcept : address_(other.address_), count_(std::exchange(other.count_, 0)) {}
  Pages& operator=(Pages&& other) noexcept {
    Pages taken(std::move(other));
    std::swap(address_, taken.address_);
    std::swap(count_, taken.count_);
    return *this;
  }
  ~Pages() { Truncate(0); }

  EFI_PHYSICAL_ADDRESS Address() const { return address_; }
  size_t Count() const { return count_; }
  std::span<UINT8> Span() const { return {reinterpret_cast<UINT8*>(address_), count_ * kPageSize}; }

  // Gives back the pages that the first `size` bytes don't need.
  void Truncate(size_t size);
  // Leaves the pages allocated for good.
  EFI_PHYSICAL_ADDRESS Release() {
    count_ = 0;
    return address_;
  }

 private:
  static constexpr size_t kPageSize = 4096;
  static constexpr size_t PagesFor(size_t size) { return size / kPageSize + (size % kPageSize != 0 ? 1 : 0); }

  EFI_PHYSICAL_ADDRESS address_ = 0;
  size_t count_ = 0;
};
