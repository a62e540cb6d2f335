// The device paths of the board's own devices, put together from their nodes.
#pragma once

#include <span>
#include <vector>

#include "uefi/device_path.h"

namespace board {

class PathBytes {
 public:
  PathBytes() = default;
  // A whole path, with its end node.
  explicit PathBytes(std::span<const UINT8> path) : bytes_(path.begin(), path.end()) {}

  // This path and then `node`, whose header is filled in here.
  template <typename Node>
  PathBytes Then(UINT8 type, UINT8 subtype, Node node) const {
    node.Header = {type, subtype, {sizeof(Node), 0}};
    const auto* first = reinterpret_cast<const UINT8*>(&node);
    PathBytes longer = *this;
    longer.bytes_.insert(longer.bytes_.end() - kEndLength, first, first + sizeof(Node));
    return longer;
  }

  EFI_DEVICE_PATH_PROTOCOL* get() { return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(bytes_.data()); }
  size_t size() const { return bytes_.size(); }

 private:
  static constexpr UINT8 kEndLength = sizeof(EFI_DEVICE_PATH_PROTOCOL);

  std::vector<UINT8> bytes_{END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, kEndLength, 0};
};

}  // namespace board
