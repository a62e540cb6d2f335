// The Internet checksum of RFC 1071. Sums are not complemented, and are in the byte order of memory: stored as they
// are, they lie in the order of the wire.
#pragma once

#include "lib/base/bytes.h"

struct NET_BUFFER;

constexpr UINT16 NetChecksumAdd(UINT16 first, UINT16 second) {
  const UINT32 sum = UINT32{first} + second;
  return static_cast<UINT16>(sum + (sum >> 16));
}

UINT16 NetChecksumBlock(ByteSpan bytes);
UINT16 NetBufferChecksum(const NET_BUFFER& buffer);
