// MD5 (RFC 1321), which CHAP prescribes.
#pragma once

#include <array>

#include "lib/base/bytes.h"

namespace diskwire {

using Md5Digest = std::array<UINT8, 16>;

struct IScsiMd5State {
  static constexpr size_t kBlockSize = 64;

  UINT32 words[4];
  UINT64 length;
  UINT8 block[kBlockSize];
};

IScsiMd5State Md5Start();
void Md5Feed(IScsiMd5State& state, ByteSpan data);
// Wipes the state, which may hold a secret.
Md5Digest Md5Finish(IScsiMd5State& state);

}  // namespace diskwire
