/*
 * Places the payload of a fragmented datagram at its offsets, keeps the headers of the first
 * fragment, and joins the two once nothing is missing; Seal then corrects the length, the fragment
 * field and the checksum. A fragment with another identification discards the unfinished datagram.
 */
#include "board/devices/network/reassembly.h"

#include "board/devices/network/ethernet.h"
#include "lib/net/checksum.h"
#include "uefi/ip4.h"

namespace board {
namespace {

constexpr UINT16 kMoreFragments = 0x2000;
constexpr UINT16 kOffsetMask = 0x1FFF;
constexpr size_t kOffsetUnit = 8;
constexpr size_t kHeaderUnit = 4;

// Makes the header that of a datagram in one piece.
void Seal(MutableByteSpan datagram) {
  auto header = *ReadAt<EFI_IP4_HEADER>(datagram);
  header.TotalLength = std::byteswap(static_cast<UINT16>(datagram.size()));
  header.Fragmentation = 0;
  header.Checksum = 0;
  // The checksum is summed over the bytes in place, so the header has to be stored with a zero
  // checksum first.
  WriteAt(datagram, 0, header);
  header.Checksum = static_cast<UINT16>(~NetChecksumBlock(datagram.first(header.HeaderLength * kHeaderUnit)));
  WriteAt(datagram, 0, header);
}

}  // namespace

ByteSpan Reassembly::Add(ByteSpan frame) {
  const auto header = ReadAt<EFI_IP4_HEADER>(frame, sizeof(EthernetHeader));
  if (!header || ReadAt<EthernetHeader>(frame)->type != kIp4Type) return frame;
  const UINT16 fragmentation = std::byteswap(UINT16{header->Fragmentation});
  if ((fragmentation & (kMoreFragments | kOffsetMask)) == 0) return frame;

  const size_t header_size = header->HeaderLength * kHeaderUnit;
  const size_t start = sizeof(EthernetHeader) + header_size;
  // The length comes from the IP header because a short frame may be padded: a last fragment with
  // 8 bytes of data takes 42 bytes but travels as 60.
  const Result<ByteSpan> piece = Slice(frame, start, std::byteswap(UINT16{header->TotalLength}) - header_size);
  if (!piece || header_size < sizeof(EFI_IP4_HEADER)) return {};
  if (header->Identification != identification_) *this = {};
  identification_ = header->Identification;

  const size_t offset = (fragmentation & kOffsetMask) * kOffsetUnit;
  if (offset == 0) headers_.assign(frame.data(), frame.data() + start);
  payload_.resize(std::max(payload_.size(), offset + piece->size()));
  std::ranges::copy(*piece, payload_.data() + offset);
  received_ += piece->size();
  has_end_ |= (fragmentation & kMoreFragments) == 0;
  // A gap counts in payload_ but not in received_. If the last 40 bytes of 3000 come first,
  // payload_ has 3000 bytes and received_ is 40 until the rest arrives.
  if (!has_end_ || headers_.empty() || received_ != payload_.size()) return {};

  std::vector<UINT8> whole = std::move(headers_);
  whole.insert(whole.end(), payload_.begin(), payload_.end());
  *this = {};
  if (whole.size() - sizeof(EthernetHeader) > UINT16_MAX) return {};
  whole_ = std::move(whole);
  Seal(std::span(whole_).subspan(sizeof(EthernetHeader)));
  return whole_;
}

}  // namespace board
