// Shared ownership of an object in pool memory, for records that several holders keep alive: the last of its
// references destroys it. The count lies in the same block, just before the object, and no one else touches it.
#pragma once

#include <utility>

#include "lib/base/assert.h"
#include "lib/base/pool.h"

template <typename T>
class Shared {
 public:
  // Builds the object in a block of its own.
  template <typename... Arguments>
  static Result<Shared> Make(Arguments&&... arguments) {
    static_assert(alignof(T) <= kPoolAlignment);
    void* block = PoolAlloc(kObjectOffset + sizeof(T));
    if (block == nullptr) return Error(EFI_OUT_OF_RESOURCES);
    *static_cast<size_t*>(block) = 0;
    T* object = new (static_cast<UINT8*>(block) + kObjectOffset) T(std::forward<Arguments>(arguments)...);
    return Shared(object);
  }

  // Another reference to an object that is shared already, such as one that the firmware hands back as a protocol.
  static Shared Of(T& object) {
    ASSERT(CountOf(&object) != 0);
    return Shared(&object);
  }

  constexpr Shared() = default;
  Shared(const Shared& other) : Shared(other.object_) {}
  Shared(Shared&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Shared& operator=(Shared other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Shared() { Reset(); }

  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  bool operator==(const Shared& other) const { return object_ == other.object_; }

  // How many references there are, this one included; 0 for none.
  size_t Count() const { return object_ != nullptr ? CountOf(object_) : 0; }

  void Reset() {
    T* object = std::exchange(object_, nullptr);
    if (object == nullptr || --CountOf(object) != 0) return;
    object->~T();
    PoolRelease(reinterpret_cast<UINT8*>(object) - kObjectOffset);
  }

 private:
  static constexpr size_t kObjectOffset = (sizeof(size_t) + alignof(T) - 1) / alignof(T) * alignof(T);

  static size_t& CountOf(T* object) {
    return *reinterpret_cast<size_t*>(reinterpret_cast<UINT8*>(const_cast<std::remove_const_t<T>*>(object)) -
                                      kObjectOffset);
  }

  explicit Shared(T* object) : object_(object) {
    if (object_ != nullptr) ++CountOf(object_);
  }

  T* object_ = nullptr;
};
