// Reading an item of an interface's IPv4 or IPv6 configuration.
#pragma once

#include "lib/base/bytes.h"

namespace shell::network1 {

// At least `least` bytes. Tables that the item points to lie within them.
template <typename Config, typename Item>
Result<Bytes> ReadConfigItem(Config& config, Item item, size_t least) {
  UINTN size = 0;
  const EFI_STATUS status = config.GetData(&config, item, &size, nullptr);
  if (status != EFI_BUFFER_TOO_SMALL) return Error(EFI_ERROR(status) ? status : EFI_DEVICE_ERROR);
  Bytes data = TRY(Bytes::WithSize(size > least ? size : least));
  TRY(config.GetData(&config, item, &size, data.data()));
  return data;
}

}  // namespace shell::network1
