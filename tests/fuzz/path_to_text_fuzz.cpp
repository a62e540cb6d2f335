// Any bytes as a device path: checking, walking and rendering stay within them.
#include <cstdlib>
#include <vector>

#include "lib/device_path/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Result<DevicePathView> path = DevicePathView::Parse({data, size});
  if (!path) return 0;
  for (const DeviceNodes instance : path->Instances()) {
    if (instance.IsMultiInstance() || !path->HasInstance(instance)) std::abort();
  }
  for (const bool display_only : {false, true}) {
    for (const bool allow_shortcuts : {false, true}) {
      const String text = *DevPathRenderText(*path, {display_only, allow_shortcuts});
      if (TextView(text.CStr()) != text.View()) std::abort();
    }
  }
  // Alone, a node has nothing behind it to hide a read past its end.
  for (const DeviceNodeView node : *path) {
    const std::vector<uint8_t> alone(node.bytes().begin(), node.bytes().end());
    const auto* header = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(alone.data());
    if (!DevNodeRenderText(*DeviceNodeView::Of(header), {.allow_shortcuts = true})) std::abort();
  }
  return 0;
}
