// The images of an option ROM, one after another.
#pragma once

#include <optional>

#include "lib/base/bytes.h"

namespace shell::debug1 {

struct RomImage {
  ByteSpan driver;  // empty unless the image is a UEFI driver in a known format
  bool is_compressed = false;
};

class OptionRomReader {
 public:
  explicit OptionRomReader(ByteSpan rom) : rest_(rom) {}

  // None behind the last image, and at one whose PCI data structure is of no use. EFI_VOLUME_CORRUPTED where no image
  // begins, or one claims to have no length.
  Result<std::optional<RomImage>> Next();

 private:
  ByteSpan rest_;
  bool is_done_ = false;
};

}  // namespace shell::debug1
