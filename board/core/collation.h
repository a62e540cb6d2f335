// The Unicode collation 2 protocol, for English: letter case is that of Latin-1.
#pragma once

#include <string>
#include <string_view>

#include "board/core/device.h"

namespace board {

// `text` in capitals. Two texts are the same but for case when these are equal.
std::u16string FoldCase(std::u16string_view text);

class Collation final : public Device {
 public:
  void PowerOn() override;
};

}  // namespace board
