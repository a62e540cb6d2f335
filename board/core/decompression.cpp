// The format: two 32-bit sizes, compressed and original, then blocks of Huffman-coded literals and matches. Each block
// begins with its count of symbols and three sets of code lengths: of the code that spells the second set, of the
// literals and match lengths, and of the widths of the matches' positions.

#include "board/core/decompression.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "lib/base/bytes.h"
#include "lib/base/tables.h"
#include "uefi/decompress.h"

namespace board {
namespace {

constexpr Error kDamaged(EFI_INVALID_PARAMETER);
constexpr size_t kLongestCode = 16;
constexpr size_t kLiterals = 256;
constexpr size_t kShortestMatch = 3;

struct Header {
  UINT32 compressed_size;
  UINT32 original_size;
};

struct Alphabet {
  size_t symbols;
  size_t count_bits;
};
constexpr Alphabet kSpelling = {19, 5};
constexpr Alphabet kCharacters = {510, 9};
constexpr Alphabet kPositions = {15, 4};

// The most significant bit comes first. Past the end it shows zeros, which nothing can take.
class BitReader {
 public:
  explicit BitReader(ByteSpan bytes) : bytes_(bytes), remaining_(8 * bytes.size()) {}

  // The next `count` bits, 1 to 32, without taking them. Refilling only when the buffer runs short keeps the load of
  // the next word off the path from one code to the next.
  size_t Peek(size_t count) {
    if (buffered_ < count) Refill();
    return static_cast<size_t>(buffer_ >> (64 - count));
  }

  Result<void> Skip(size_t count) {
    if (count > remaining_) return kDamaged;
    remaining_ -= count;
    buffer_ <<= count;
    buffered_ -= count;
    return {};
  }

  Result<size_t> Read(size_t count) {
    if (count == 0) return 0;
    const size_t bits = Peek(count);
    TRY(Skip(count));
    return bits;
  }

 private:
  // Fills the buffer to at least 57 bits. The bits after those that it counts are the stream's own, or zeros past its
  // end, as a later refill would put there.
  void Refill() {
    if (next_ + sizeof(UINT64) <= bytes_.size()) {
      UINT64 word;
      std::memcpy(&word, bytes_.data() + next_, sizeof(word));
      buffer_ |= std::byteswap(word) >> buffered_;
      next_ += (63 - buffered_) / 8;
      buffered_ |= 56;
      return;
    }
    for (; buffered_ <= 56; buffered_ += 8, ++next_) {
      buffer_ |= UINT64{next_ < bytes_.size() ? bytes_[next_] : UINT8{0}} << (56 - buffered_);
    }
  }

  ByteSpan bytes_;
  size_t remaining_;   // bits
  size_t next_ = 0;    // the next byte to buffer
  UINT64 buffer_ = 0;  // from its most significant bit
  size_t buffered_ = 0;
};

// A canonical code, which the number of codes of each length and the order of the symbols describe. Codes of up to
// kTableBits bits are looked up in a table, by the bits that begin them.
class Code {
 public:
  // `read_lengths` appends one or more lengths.
  static Result<Code> Read(BitReader& bits, Alphabet alphabet, auto read_lengths) {
    const size_t count = TRY(bits.Read(alphabet.count_bits));
    if (count > alphabet.symbols) return kDamaged;
    Code code;
    if (count == 0) {
      const size_t only_symbol = TRY(bits.Read(alphabet.count_bits));
      if (only_symbol >= alphabet.symbols) return kDamaged;
      // The one symbol takes no bits.
      code.table_.assign(size_t{1} << kTableBits, Entry{static_cast<UINT16>(only_symbol), 0, 0});
      return code;
    }
    std::vector<size_t> lengths;
    while (lengths.size() < count) TRY(read_lengths(lengths));

    // The symbols in the order of their codes: by length, and by value within a length. A length of 0 has no code.
    std::array<size_t, kLongestCode + 1> counts = {};
    for (size_t symbol = 0; symbol < count; ++symbol) ++counts[lengths[symbol]];
    std::array<size_t, kLongestCode + 1> next = {};  // where the next symbol of each length goes
    size_t filled = 0;
    for (size_t length = 1, placed = 0; length <= kLongestCode; placed += counts[length++]) {
      next[length] = placed;
      code.counts_[length] = counts[length];
      filled += counts[length] << (kLongestCode - length);
    }
    if (filled != size_t{1} << kLongestCode) return kDamaged;
    code.symbols_.resize(count - counts[0]);
    for (size_t symbol = 0; symbol < count; ++symbol) {
      if (lengths[symbol] != 0) code.symbols_[next[lengths[symbol]]++] = symbol;
    }
    code.FillTable();
    return code;
  }

  Result<size_t> Decode(BitReader& bits) const {
    const size_t next = bits.Peek(kLongestCode);
    Entry entry = table_[next >> (kLongestCode - kTableBits)];
    if (entry.length == kLonger) entry = FindLonger(next);
    TRY(bits.Skip(entry.length));
    return entry.symbol;
  }

 private:
  static constexpr size_t kTableBits = 10;
  static constexpr UINT8 kLonger = kLongestCode + 1;
  // The length lies on the path from one code to the next. As the top byte, one shift takes it from a loaded entry.
  struct Entry {
    UINT16 symbol;
    UINT8 unused = 0;
    UINT8 length;
  };

  // The code that begins the next 16 bits. The code is complete, so some length holds every run of bits.
  [[gnu::noinline]] Entry FindLonger(size_t next) const {
    for (size_t length = 1, shorter = 0, rank = 0;; ++length) {
      rank = rank << 1 | (next >> (kLongestCode - length) & 1);
      if (rank < counts_[length]) return {static_cast<UINT16>(symbols_[shorter + rank]), 0, static_cast<UINT8>(length)};
      shorter += counts_[length];
      rank -= counts_[length];
    }
  }

  void FillTable() {
    table_.assign(size_t{1} << kTableBits, Entry{0, 0, kLonger});
    size_t first = 0;  // of the codes of this length, as the top bits of a table index
    for (size_t length = 1, symbol = 0; length <= kTableBits; ++length) {
      const size_t span = size_t{1} << (kTableBits - length);
      for (size_t i = 0; i < counts_[length]; ++i, ++symbol, first += span) {
        std::fill_n(&table_[first], span, Entry{static_cast<UINT16>(symbols_[symbol]), 0, static_cast<UINT8>(length)});
      }
    }
  }

  std::array<size_t, kLongestCode + 1> counts_ = {};
  std::vector<size_t> symbols_;
  std::vector<Entry> table_;
};

// A length is three bits, which go on in unary from 7. In the spelling code, a count of zeros follows the third.
Result<Code> ReadShortCode(BitReader& bits, Alphabet alphabet, bool counts_zeros) {
  return Code::Read(bits, alphabet, [&](std::vector<size_t>& lengths) -> Result<void> {
    size_t length = TRY(bits.Read(3));
    while (length >= 7 && TRY(bits.Read(1)) == 1) ++length;
    if (length > kLongestCode) return kDamaged;
    lengths.push_back(length);
    if (counts_zeros && lengths.size() == 3) lengths.resize(3 + TRY(bits.Read(2)));
    return {};
  });
}

// The first three symbols of the spelling code stand for runs of zeros.
Result<Code> ReadCharacterCode(BitReader& bits) {
  constexpr struct {
    size_t least;
    size_t extra_bits;
  } kRuns[] = {{1, 0}, {3, 4}, {20, 9}};
  const Code spelling = TRY(ReadShortCode(bits, kSpelling, true));
  return Code::Read(bits, kCharacters, [&](std::vector<size_t>& lengths) -> Result<void> {
    const size_t symbol = TRY(spelling.Decode(bits));
    if (symbol < std::size(kRuns)) {
      lengths.resize(lengths.size() + kRuns[symbol].least + TRY(bits.Read(kRuns[symbol].extra_bits)));
    } else {
      lengths.push_back(symbol - std::size(kRuns) + 1);
    }
    return {};
  });
}

// Returns how much of the output is filled afterwards. The reader is a copy, which can stay in registers while bytes
// are stored.
Result<size_t> DecodeBlock(BitReader& reader, MutableByteSpan output, size_t filled) {
  BitReader bits = reader;
  size_t symbols = TRY(bits.Read(16));
  const Code characters = TRY(ReadCharacterCode(bits));
  const Code positions = TRY(ReadShortCode(bits, kPositions, false));
  for (; symbols > 0 && filled < output.size(); --symbols) {
    const size_t symbol = TRY(characters.Decode(bits));
    if (symbol < kLiterals) {
      output[filled++] = static_cast<UINT8>(symbol);
      continue;
    }
    const size_t width = TRY(positions.Decode(bits));
    const size_t distance = 1 + (width == 0 ? 0 : size_t{1} << (width - 1) | TRY(bits.Read(width - 1)));
    if (distance > filled) return kDamaged;
    const size_t end = std::min(output.size(), filled + symbol - kLiterals + kShortestMatch);
    for (; filled < end; ++filled) output[filled] = output[filled - distance];
  }
  reader = bits;
  return filled;
}

Result<Header> ReadHeader(ByteSpan source) {
  const Result<Header> header = ReadAt<Header>(source);
  if (!header || header->compressed_size > source.size() - sizeof(Header)) return kDamaged;
  return *header;
}

Result<void> Decode(ByteSpan source, MutableByteSpan destination) {
  const Header header = TRY(ReadHeader(source));
  if (header.original_size != destination.size()) return kDamaged;
  BitReader bits(source.subspan(sizeof(Header), header.compressed_size));
  for (size_t filled = 0; filled < destination.size();) filled = TRY(DecodeBlock(bits, destination, filled));
  return {};
}

EFI_STATUS EFIAPI GetInfo(EFI_DECOMPRESS_PROTOCOL*, const void* source, UINT32 source_size, UINT32* destination_size,
                          UINT32* scratch_size) {
  // None is used, but callers allocate what they are told to, and may take nothing for a failure.
  constexpr UINT32 kScratchSize = 8;
  const Result<Header> header = ReadHeader(BytesAt(source, source_size));
  if (!header) return header.Status();
  *destination_size = header->original_size;
  *scratch_size = kScratchSize;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Decompress(EFI_DECOMPRESS_PROTOCOL*, const void* source, UINT32 source_size, void* destination,
                             UINT32 destination_size, void*, UINT32) {
  return Decode(BytesAt(source, source_size), MutableBytesAt(destination, destination_size)).Status();
}

constinit EFI_DECOMPRESS_PROTOCOL gProtocol{GetInfo, Decompress};

}  // namespace

void Decompression::PowerOn() {
  EFI_HANDLE handle = nullptr;
  gBS->InstallProtocolInterface(&handle, &EFI_DECOMPRESS_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &gProtocol);
}

}  // namespace board
