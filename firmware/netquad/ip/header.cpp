#include "netquad/ip/header.h"

#include <algorithm>

#include "lib/net/checksum.h"

namespace netquad {
namespace {

constexpr UINT8 kEndOfOptions = 0;
constexpr UINT8 kNoOperation = 1;
constexpr UINT8 kRecordRoute = 7;
constexpr UINT8 kLooseSourceRoute = 131;
constexpr UINT8 kStrictSourceRoute = 137;
// In the type of an option that every fragment carries.
constexpr UINT8 kCopiedFlag = 0x80;

// Offers each option, with its type and length, until `visit` refuses one or one is malformed.
bool ForEachOption(ByteSpan options, auto&& visit) {
  constexpr size_t kTypeAndLength = 2;
  while (!options.empty() && options[0] != kEndOfOptions) {
    size_t length = 1;
    if (options[0] != kNoOperation) {
      length = options.size() >= kTypeAndLength ? options[1] : 0;
      if (length < kTypeAndLength || length > options.size()) return false;
    }
    if (!visit(options.first(length))) return false;
    options = options.subspan(length);
  }
  return true;
}

// A route is its type, its length, a pointer that counts from 1, and addresses.
bool IsSoundRoute(ByteSpan option, Ip4Direction direction) {
  constexpr size_t kRouteHeadSize = 3;
  if (option.size() % kWordSize != kRouteHeadSize) return false;
  const size_t pointer = option[kRouteHeadSize - 1];
  const size_t past_the_end = option.size() + 1;
  if (option[0] == kRecordRoute) return pointer <= past_the_end && pointer % kWordSize == 0;
  return pointer == (direction == Ip4Direction::kReceived ? past_the_end : kRouteHeadSize + 1);
}

}  // namespace

bool Ip4OptionsValid(ByteSpan options, Ip4Direction direction) {
  return options.size() <= kMaxOptionsSize && ForEachOption(options, [direction](ByteSpan option) {
           const UINT8 type = option[0];
           const bool is_route = type == kRecordRoute || type == kLooseSourceRoute || type == kStrictSourceRoute;
           return !is_route || IsSoundRoute(option, direction);
         });
}

Ip4Options Ip4OptionsCopy(ByteSpan options, bool is_first_fragment) {
  ASSERT(options.size() <= kMaxOptionsSize);
  Ip4Options kept{};
  ForEachOption(options, [&](ByteSpan option) {
    if (is_first_fragment || option[0] == kNoOperation || (option[0] & kCopiedFlag) != 0) {
      std::ranges::copy(option, kept.bytes + kept.size);
      kept.size += option.size();
    }
    return true;
  });
  kept.size = RoundUpToWords(kept.size);
  return kept;
}

Result<Ip4HeaderView> Ip4HeaderView::Parse(MutableByteSpan bytes, size_t size) {
  constexpr Error kDropped(EFI_INVALID_PARAMETER);
  const auto head = TRY(ReadAt<EFI_IP4_HEADER>(bytes));
  const size_t header_size = SizeOf(head);
  if (head.Version != kIp4Version || header_size < kMinHeaderSize || header_size > bytes.size()) return kDropped;
  const MutableByteSpan whole_header = bytes.first(header_size);
  const size_t total = std::byteswap(head.TotalLength);
  if (total < header_size || total > size) return kDropped;
  // A checksum of zero is taken on trust.
  if (head.Checksum != 0 && NetChecksumBlock(whole_header) != kSoundSum) return kDropped;
  if (!Ip4OptionsValid(whole_header.subspan(kMinHeaderSize), Ip4Direction::kReceived)) return kDropped;
  return Ip4HeaderView(whole_header);
}

Ip4HeaderView Ip4HeaderView::Of(const NET_BUFFER& packet) {
  ASSERT(packet.Ip != nullptr);
  const auto& head = *static_cast<const EFI_IP4_HEADER*>(packet.Ip);
  return Ip4HeaderView(MutableBytesAt(packet.Ip, SizeOf(head)));
}

Result<void> Ip4HeaderPrepend(NET_BUFFER& packet, EFI_IP4_HEADER head, ByteSpan options) {
  const Ip4Options kept = Ip4OptionsCopy(options, FragmentOffsetOf(head) == 0);
  const MutableByteSpan bytes = TRY(NetBufferAllocSpace(packet, kMinHeaderSize + kept.size, PacketEnd::kHead));
  head.Version = kIp4Version;
  head.HeaderLength = (bytes.size() / kWordSize) & 0xF;
  head.TotalLength = ToWire16(std::min<size_t>(packet.TotalSize, kMaxDatagramSize));
  head.Checksum = 0;
  WriteAt(bytes, 0, head);
  std::ranges::copy(kept.Span(), bytes.begin() + kMinHeaderSize);
  packet.Ip = bytes.data();
  Ip4HeaderView::Of(packet).Record().Checksum = static_cast<UINT16>(~NetChecksumBlock(bytes));
  return {};
}

}  // namespace netquad
