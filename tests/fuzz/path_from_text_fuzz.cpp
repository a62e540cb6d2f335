// Any text as a device path: it is refused, or gives a path that is valid to its last byte.
#include <cstdlib>
#include <vector>

#include "lib/device_path/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Sign extension turns the upper half of the bytes into characters beyond Latin-1.
  const auto* characters = reinterpret_cast<const int8_t*>(data);
  const std::vector<CHAR16> text(characters, characters + size);
  Ignore(DevNodeParseText({text.data(), size}));
  const Result<DevicePath> path = DevPathParseText({text.data(), size});
  if (path && (DevicePathView::Parse(path->bytes())->size() != path->size() || !DevPathRenderText(*path))) std::abort();
  return 0;
}
