#include "diskwire/session/md5.h"

#include <climits>

#include "lib/base/memory.h"

namespace diskwire {
namespace {

constexpr size_t kStepsPerRound = 16;

// The integer part of 2^32 times |sin(step + 1)|.
constexpr UINT32 kSines[] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391};

// Step n of a round takes the block's word `first_word` + n * `stride`.
constexpr struct {
  UINT32 (*mix)(UINT32 b, UINT32 c, UINT32 d);
  UINT8 first_word;
  UINT8 stride;
  UINT8 shifts[4];
} kRounds[] = {
    {[](UINT32 b, UINT32 c, UINT32 d) { return (b & c) | (~b & d); }, 0, 1, {7, 12, 17, 22}},
    {[](UINT32 b, UINT32 c, UINT32 d) { return (b & d) | (c & ~d); }, 1, 5, {5, 9, 14, 20}},
    {[](UINT32 b, UINT32 c, UINT32 d) { return b ^ c ^ d; }, 5, 3, {4, 11, 16, 23}},
    {[](UINT32 b, UINT32 c, UINT32 d) { return c ^ (b | ~d); }, 0, 7, {6, 10, 15, 21}},
};

void Compress(IScsiMd5State& state) {
  auto [a, b, c, d] = state.words;
  const UINT32* sine = kSines;
  for (const auto& round : kRounds) {
    for (size_t step = 0; step < kStepsPerRound; ++step) {
      const size_t word = (round.first_word + step * round.stride) % kStepsPerRound;
      const UINT32 sum = a + round.mix(b, c, d) + *sine++ + *ReadAt<UINT32>(state.block, word * sizeof(UINT32));
      a = std::exchange(d, std::exchange(c, b));
      b += std::rotl(sum, round.shifts[step % std::size(round.shifts)]);
    }
  }
  UINT32* word = state.words;
  for (const UINT32 addend : {a, b, c, d}) *word++ += addend;
}

}  // namespace

IScsiMd5State Md5Start() { return {.words = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476}}; }

void Md5Feed(IScsiMd5State& state, ByteSpan data) {
  for (const UINT8 byte : data) {
    state.block[state.length++ % state.kBlockSize] = byte;
    if (state.length % state.kBlockSize == 0) Compress(state);
  }
}

Md5Digest Md5Finish(IScsiMd5State& state) {
  constexpr UINT8 kEndMark = 0x80, kPadding = 0;
  const UINT64 bits = state.length * CHAR_BIT;
  Md5Feed(state, BytesOf(kEndMark));
  while ((state.length + sizeof(bits)) % state.kBlockSize != 0) Md5Feed(state, BytesOf(kPadding));
  Md5Feed(state, BytesOf(bits));
  const auto digest = std::bit_cast<Md5Digest>(state.words);
  MemZero(&state, sizeof(state));
  return digest;
}

}  // namespace diskwire
