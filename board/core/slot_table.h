// Objects that images know by opaque pointers, as they do handles and events.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace board {

// A token is not the object's address: it names a slot and counts that slot's uses. A look-up takes constant time, any
// value may be looked up, and the token of a removed object never finds another. Tokens start at `kBase`, which keeps
// those of different tables apart.
template <typename T, uint32_t kBase>
class SlotTable {
 public:
  // Makes a T and stores its token in its member `token`.
  T& Add() {
    if (vacant_.empty()) {
      vacant_.push_back(static_cast<uint32_t>(slots_.size()));
      slots_.emplace_back();
    }
    const uint32_t index = vacant_.back();
    vacant_.pop_back();
    Slot& slot = slots_[index];
    slot.object = std::make_unique<T>();
    slot.object->token = reinterpret_cast<void*>(uint64_t{slot.uses++} << 32 | (kBase + index * kStride));
    return *slot.object;
  }

  T* Find(const void* token) const {
    const uint32_t index = IndexOf(token);
    if (index >= slots_.size()) return nullptr;
    T* object = slots_[index].object.get();
    return object != nullptr && object->token == token ? object : nullptr;
  }

  void Remove(T& object) {
    const uint32_t index = IndexOf(object.token);
    vacant_.push_back(index);
    slots_[index].object.reset();
  }

  // The tokens of the objects that `matches` accepts.
  template <typename Predicate>
  std::vector<void*> Select(Predicate matches) const {
    std::vector<void*> tokens;
    for (const Slot& slot : slots_) {
      if (slot.object && matches(*slot.object)) tokens.push_back(slot.object->token);
    }
    return tokens;
  }

 private:
  static constexpr uint32_t kStride = 8;

  struct Slot {
    std::unique_ptr<T> object;
    uint32_t uses = 0;
  };

  static uint32_t IndexOf(const void* token) {
    return (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(token)) - kBase) / kStride;
  }

  std::vector<Slot> slots_;
  std::vector<uint32_t> vacant_;
};

}  // namespace board
