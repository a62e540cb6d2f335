// The board's PE32+ loader: any file is loaded or refused, and the RAM that it took comes back.

#include <cstdlib>

#include "board/core/executable.h"
#include "board/core/pages.h"

namespace {

const uint8_t* HighestFreePage() {
  const std::span<uint8_t> page = board::TakePages(EfiLoaderData, 1);
  board::ReturnPages(page);
  return page.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Little room, since a file may ask for all there is to be zeroed.
  [[maybe_unused]] static const auto ballast =
      board::TakePagesAt(EfiLoaderData, board::kRamSize - (1 << 20), board::kRamBase);
  const uint8_t* before = HighestFreePage();
  Ignore(board::LoadPe({data, size}, "the input"));
  if (HighestFreePage() != before) std::abort();
  return 0;
}
