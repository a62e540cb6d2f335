// The standard's compression format: two 32-bit sizes, compressed and original, and then a stream of coded blocks.
#pragma once

#include "lib/base/bytes.h"
#include "uefi/decompress.h"

namespace shell::debug1 {

// EFI_BAD_BUFFER_SIZE when either size needs more than 32 bits.
Result<Bytes> CompressBuffer(ByteSpan source);

// What the firmware's decompression protocol is about to unpack.
class CompressedData {
 public:
  // Reads the header. EFI_UNSUPPORTED for a firmware without the protocol, EFI_INVALID_PARAMETER for other data.
  static Result<CompressedData> Inspect(ByteSpan source);

  Result<Bytes> Decompress() const;

 private:
  EFI_DECOMPRESS_PROTOCOL* protocol_ = nullptr;
  ByteSpan source_;
  UINT32 size_ = 0;
  UINT32 scratch_size_ = 0;
};

}  // namespace shell::debug1
