#include "lib/net/checksum.h"

#include "lib/net/packet.h"

UINT16 NetChecksumBlock(ByteSpan bytes) {
  // Wider words fold to the same sum, and the accumulator has room for the carries of 16 GiB of them.
  UINT64 sum = 0;
  size_t offset = 0;
  for (; bytes.size() - offset >= sizeof(UINT32); offset += sizeof(UINT32)) {
    UINT32 word = 0;
    __builtin_memcpy(&word, bytes.data() + offset, sizeof(word));
    sum += word;
  }
  for (; offset < bytes.size(); ++offset) sum += UINT64{bytes[offset]} << (offset % 2 * 8);
  while (sum > UINT16_MAX) sum = (sum & UINT16_MAX) + (sum >> 16);
  return static_cast<UINT16>(sum);
}

UINT16 NetBufferChecksum(const NET_BUFFER& buffer) {
  UINT16 total = 0;
  size_t offset = 0;
  for (const NET_BUFFER_BLOCK_OP& run : buffer.BlockOps()) {
    const UINT16 sum = NetChecksumBlock(run.Span());
    total = NetChecksumAdd(total, offset % 2 == 0 ? sum : std::byteswap(sum));
    offset += run.Size();
  }
  return total;
}
