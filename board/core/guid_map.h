// A hash table whose keys are GUIDs.
#pragma once

#include <array>
#include <bit>
#include <unordered_map>

#include "uefi/base.h"

namespace board {

struct GuidHash {
  size_t operator()(const EFI_GUID& guid) const noexcept {
    const auto halves = std::bit_cast<std::array<uint64_t, 2>>(guid);
    return halves[0] ^ halves[1];
  }
};

template <typename T>
using GuidMap = std::unordered_map<EFI_GUID, T, GuidHash>;

}  // namespace board
