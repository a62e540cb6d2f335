// The IPv4 header and its options. A header is always in the byte order of the wire.
#pragma once

#include "lib/net/packet.h"
#include "netquad/link/interface.h"
#include "uefi/ip4.h"

namespace netquad {

inline constexpr UINT8 kIp4Version = 4;
inline constexpr size_t kWordSize = 4;
inline constexpr size_t kMinHeaderSize = sizeof(EFI_IP4_HEADER);
inline constexpr size_t kMaxOptionsSize = 40;
inline constexpr size_t kMaxHeaderSize = kMinHeaderSize + kMaxOptionsSize;
inline constexpr size_t kMaxDatagramSize = 65535;

// The flags-and-offset field, whose offset counts units.
inline constexpr UINT16 kDontFragment = 0x4000;
inline constexpr UINT16 kMoreFragments = 0x2000;
inline constexpr UINT16 kOffsetMask = 0x1FFF;
inline constexpr size_t kFragmentUnit = 8;

inline constexpr UINT8 kProtocolIcmp = 1;
inline constexpr UINT8 kProtocolIgmp = 2;

// The sum of a header or message whose checksum is right.
inline constexpr UINT16 kSoundSum = 0xFFFF;

constexpr UINT16 ToWire16(size_t value) { return std::byteswap(static_cast<UINT16>(value)); }
constexpr size_t RoundUpToWords(size_t size) { return (size + kWordSize - 1) / kWordSize * kWordSize; }

constexpr size_t SizeOf(const EFI_IP4_HEADER& head) { return head.HeaderLength * kWordSize; }
constexpr bool HasFlag(const EFI_IP4_HEADER& head, UINT16 flag) { return (head.Fragmentation & ToWire16(flag)) != 0; }
constexpr size_t FragmentOffsetOf(const EFI_IP4_HEADER& head) {
  return (std::byteswap(head.Fragmentation) & kOffsetMask) * kFragmentUnit;
}
enum class Ip4Direction { kSending, kReceived };

// A header that has been checked: whole, of this version, with its lengths and options sound. Its accessors read
// nothing beyond it. A packet that holds the payload alone keeps its header in bytes that it keeps alive, and points
// to it with its `Ip` field; only Parse and Ip4HeaderPrepend set that field, so Of can trust it.
class Ip4HeaderView {
 public:
  // The header at the start of a datagram of `size` bytes, as it came from the wire.
  static Result<Ip4HeaderView> Parse(MutableByteSpan bytes, size_t size);
  static Ip4HeaderView Of(const NET_BUFFER& packet);

  // The fixed part. IPsec may change it where it lies; users get it as the standard record.
  EFI_IP4_HEADER& Record() const { return *reinterpret_cast<EFI_IP4_HEADER*>(bytes_.data()); }
  ByteSpan Bytes() const { return bytes_; }
  ByteSpan Options() const { return bytes_.subspan(kMinHeaderSize); }
  size_t Size() const { return bytes_.size(); }

  Ip4Address Source() const { return Record().SourceAddress; }
  Ip4Address Destination() const { return Record().DestinationAddress; }
  UINT8 Protocol() const { return Record().Protocol; }
  size_t TotalLength() const { return std::byteswap(Record().TotalLength); }
  size_t FragmentOffset() const { return FragmentOffsetOf(Record()); }
  bool Has(UINT16 flag) const { return HasFlag(Record(), flag); }

 private:
  explicit Ip4HeaderView(MutableByteSpan bytes) : bytes_(bytes) {}

  MutableByteSpan bytes_;
};

// What ip/ notes in a received packet, at the start of its protocol data. A holder of a clone of its own may note more
// after it.
struct Ip4PacketInfo {
  Ip4CastType CastType;
  // Where a fragment's bytes begin in the payload of its datagram.
  size_t Start;
  // For the token of the child that receives it.
  EFI_STATUS Status;
};

inline Ip4PacketInfo& InfoOf(NET_BUFFER& packet) { return packet.ProtocolDataAs<Ip4PacketInfo>(); }

// Whether the options fit a header and are well formed, with a source route at its start or, if received, at its end.
bool Ip4OptionsValid(ByteSpan options, Ip4Direction direction);

struct Ip4Options {
  ByteSpan Span() const [[clang::lifetimebound]] { return {bytes, size}; }

  UINT8 bytes[kMaxOptionsSize];
  size_t size;
};

// Those of some valid options that belong in a fragment, padded to whole words.
Ip4Options Ip4OptionsCopy(ByteSpan options, bool is_first_fragment);

// Puts a header in front of the packet: `head` with its version, lengths and checksum filled in, and the options that
// belong to this fragment. Both may lie where the new header goes. EFI_BAD_BUFFER_SIZE without the room.
Result<void> Ip4HeaderPrepend(NET_BUFFER& packet, EFI_IP4_HEADER head, ByteSpan options);

}  // namespace netquad
