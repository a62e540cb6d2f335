// Downloading the file of a path such as "<network card>/IPv4(192.168.1.1)/fdt.dtb", with progress on the console.
#pragma once

#include "lib/base/bytes.h"
#include "treeplant/loading/connect.h"

namespace treeplant {

bool TftpLoaderSupported(const ConnectedPath& source);
// Takes an address by DHCP unless the node has a static one. EFI_BUFFER_TOO_SMALL for a file above 16 MiB, and
// EFI_UNSUPPORTED for an IPv6 server.
Result<Bytes> TftpLoaderLoad(const ConnectedPath& source);

}  // namespace treeplant
