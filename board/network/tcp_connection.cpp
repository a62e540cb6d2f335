#include "board/network/tcp_connection.h"

#include <algorithm>
#include <random>

#include "lib/net/big_endian.h"

namespace board {
namespace {

using namespace std::chrono_literals;

enum Flag : UINT8 { kFin = 0x01, kSyn = 0x02, kReset = 0x04, kPush = 0x08, kAck = 0x10 };
enum Option : UINT8 { kEndOfOptions, kNoOperation, kSegmentSize, kWindowScale };

constexpr size_t kWordSize = 4;
constexpr UINT16 kDefaultSegmentSize = 536;
constexpr UINT16 kLeastSegmentSize = 64;
// What Ethernet holds, even behind a VLAN's tag.
constexpr UINT16 kOurSegmentSize = 1456;
constexpr UINT8 kOurScale = 6;
constexpr UINT8 kLargestScale = 14;
constexpr Duration kFirstTimeout = 250ms;
constexpr UINT32 kMostDoublings = 6;
constexpr size_t kLongestBurst = 64;

}  // namespace

struct [[gnu::packed]] TcpConnection::Header {
  size_t Size() const { return (words >> 4) * kWordSize; }
  bool Has(Flag flag) const { return (flags & flag) != 0; }

  BigEndian<UINT16> from_port;
  BigEndian<UINT16> to_port;
  BigEndian<UINT32> sequence;
  BigEndian<UINT32> acknowledgement;
  UINT8 words;
  UINT8 flags;
  BigEndian<UINT16> window;
  UINT16 checksum;
  UINT16 urgent_pointer;
};

void ByteQueue::Drop(size_t count) {
  start_ += count;
  if (start_ < size()) return;
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<ptrdiff_t>(std::exchange(start_, 0)));
}

TcpConnection::TcpConnection(Endpoint local, Endpoint remote, Limits limits, Sender sender)
    : local_(local),
      remote_(remote),
      limits_(limits),
      sender_(std::move(sender)),
      oldest_(std::random_device()()),
      segment_size_(kDefaultSegmentSize) {}

// What each phase tells, and the phase that this side's finishing, the acknowledgement of its FIN and the peer's FIN
// each lead to. Only an established connection finishes; one that is still opening is aborted instead. Both FINs
// crossing on the way leave this side waiting for its own acknowledgement, as after a passive close.
struct TcpConnection::PhaseRow {
  EFI_TCP4_CONNECTION_STATE state;
  bool has_peer_finished;
  bool is_finishing;
  Phase after_own_fin;
  Phase after_own_fin_acknowledged;
  Phase after_peer_fin;
};

const TcpConnection::PhaseRow& TcpConnection::Row() const {
  using enum Phase;
  static constexpr PhaseRow kRows[] = {
      {Tcp4StateSynSent, false, false, kSynSent, kSynSent, kSynSent},
      {Tcp4StateEstablished, false, false, kFinWait1, kEstablished, kCloseWait},
      {Tcp4StateFinWait1, false, true, kFinWait1, kFinWait2, kLastAck},
      {Tcp4StateFinWait2, false, true, kFinWait2, kFinWait2, kClosed},
      {Tcp4StateCloseWait, true, false, kLastAck, kCloseWait, kCloseWait},
      {Tcp4StateLastAck, true, true, kLastAck, kClosed, kLastAck},
      {Tcp4StateClosed, true, true, kClosed, kClosed, kClosed},
  };
  static_assert(std::size(kRows) == static_cast<size_t>(kClosed) + 1);
  return kRows[static_cast<size_t>(phase_)];
}

EFI_TCP4_CONNECTION_STATE TcpConnection::State() const {
  return failure_ != EFI_SUCCESS ? Tcp4StateClosed : Row().state;
}

bool TcpConnection::HasPeerFinished() const { return Row().has_peer_finished; }

bool TcpConnection::IsFinishing() const { return Row().is_finishing; }

void TcpConnection::Send(UINT8 flags, UINT32 sequence, ByteSpan data, ByteSpan options) {
  const auto window = static_cast<UINT16>(std::min<size_t>(ReceiveWindow() >> receive_scale_, UINT16_MAX));
  announced_window_ = size_t{window} << receive_scale_;
  unanswered_ = 0;
  const Header header = {.from_port = local_.port,
                         .to_port = remote_.port,
                         .sequence = sequence,
                         .acknowledgement = expected_,
                         .words = static_cast<UINT8>((sizeof(Header) + options.size()) / kWordSize << 4),
                         .flags = flags,
                         .window = window};
  std::vector<UINT8> segment;
  segment.reserve(header.Size() + data.size());
  for (const ByteSpan part : {BytesOf(header), options, data}) segment.insert(segment.end(), part.begin(), part.end());
  const UINT16 sum = TransportSum(kTcp, local_.address, remote_.address, segment);
  WriteAt(segment, offsetof(Header, checksum), static_cast<UINT16>(~sum));
  sender_(std::move(segment));
}

void TcpConnection::Watch() {
  if (!deadline_) deadline_ = Now() + kFirstTimeout * (1 << std::min(losses_, kMostDoublings));
}

void TcpConnection::Open() { SendSyn(); }

void TcpConnection::SendSyn() {
  constexpr UINT8 kOptions[] = {
      kSegmentSize, 4, kOurSegmentSize >> 8, kOurSegmentSize & 0xFF, kNoOperation, kWindowScale, 3, kOurScale};
  Watch();
  Send(kSyn, oldest_, {}, kOptions);
}

void TcpConnection::Acknowledge() { Send(kAck, oldest_ + static_cast<UINT32>(farthest_)); }

void TcpConnection::AcknowledgeBurst() {
  if (IsInBurst() && failure_ == EFI_SUCCESS) Acknowledge();
}

// After a timeout one byte goes even into a closed window, so that its opening can't be missed.
void TcpConnection::Flush() {
  while (IsEstablished() && failure_ == EFI_SUCCESS && !HasFinished() && sent_ <= unacknowledged_.size()) {
    const size_t unsent = unacknowledged_.size() - sent_;
    if (unsent == 0 && !IsFinishing()) return;
    Watch();
    const size_t window = std::max<size_t>(send_window_, losses_ != 0 ? 1 : 0);
    const size_t size = std::min({unsent, segment_size_, window - std::min(window, sent_)});
    if (size == 0 && unsent != 0) return;

    const size_t start = std::exchange(sent_, sent_ + (unsent == 0 ? 1 : size));
    farthest_ = std::max(farthest_, sent_);
    const UINT8 mark = unsent == 0 ? kFin : size == unsent ? kPush : 0;
    Send(kAck | mark, oldest_ + static_cast<UINT32>(start), unacknowledged_.View().subspan(start, size));
  }
}

size_t TcpConnection::Read(MutableByteSpan buffer) {
  const size_t size = std::min(buffer.size(), received_.size());
  std::ranges::copy(received_.View().first(size), buffer.begin());
  received_.Drop(size);
  const bool has_opened = announced_window_ < segment_size_ && ReceiveWindow() >= limits_.receive_buffer / 2;
  if (has_opened && size != 0 && failure_ == EFI_SUCCESS) Acknowledge();
  return size;
}

void TcpConnection::Finish() {
  phase_ = Row().after_own_fin;
  Flush();
}

void TcpConnection::Abort() {
  const bool is_known_to_peer = IsEstablished() && State() != Tcp4StateClosed;
  Fail(EFI_ABORTED);
  if (is_known_to_peer) Send(kReset | kAck, oldest_ + static_cast<UINT32>(farthest_));
}

void TcpConnection::Fail(EFI_STATUS status) {
  if (failure_ == EFI_SUCCESS) failure_ = status;
  deadline_.reset();
}

void TcpConnection::OnDeadline() {
  deadline_.reset();
  if (++losses_ > limits_.retries) return Fail(EFI_TIMEOUT);
  sent_ = 0;
  if (IsEstablished()) {
    Flush();
  } else {
    SendSyn();
  }
}

void TcpConnection::OnSegment(Ip4Address source, Ip4Address destination, ByteSpan segment) {
  const Result<Header> header = ReadAt<Header>(segment);
  if (!header || header->Size() < sizeof(Header) || header->Size() > segment.size()) return;
  if (Endpoint{source, header->from_port} != remote_ || Endpoint{destination, header->to_port} != local_) return;
  if (failure_ != EFI_SUCCESS || TransportSum(kTcp, source, destination, segment) != UINT16_MAX) return;

  if (!IsEstablished()) return OnSynAnswer(*header, segment.first(header->Size()).subspan(sizeof(Header)));
  if (header->Has(kReset)) {
    if (header->sequence - expected_ <= announced_window_) Fail(EFI_CONNECTION_RESET);
    return;
  }
  if (header->Has(kSyn)) return Acknowledge();
  if (!header->Has(kAck)) return;
  OnAcknowledgement(*header);
  OnData(*header, segment.subspan(header->Size()));
  Flush();
}

void TcpConnection::OnSynAnswer(const Header& header, ByteSpan options) {
  if (!header.Has(kAck)) return;
  // An acknowledgement of something else comes from a connection that the peer still holds on these ports, as after
  // a reset of this machine. Resetting that one lets the next SYN open anew.
  if (header.acknowledgement != oldest_ + 1) {
    if (!header.Has(kReset)) Send(kReset, header.acknowledgement);
    return;
  }
  if (header.Has(kReset)) return Fail(EFI_CONNECTION_REFUSED);
  if (!header.Has(kSyn)) return;

  ByteReader reader(options);
  for (UINT8 kind; (kind = reader.Read<UINT8>().ValueOr(kEndOfOptions)) != kEndOfOptions;) {
    if (kind == kNoOperation) continue;
    ByteReader value(reader.ReadBytes(reader.Read<UINT8>().ValueOr(0) - size_t{2}).ValueOr({}));
    if (kind == kSegmentSize) {
      segment_size_ = std::clamp(value.ReadBigEndian<UINT16>().ValueOr(0), kLeastSegmentSize, kOurSegmentSize);
    } else if (kind == kWindowScale) {
      send_scale_ = std::min(value.Read<UINT8>().ValueOr(0), kLargestScale);
      receive_scale_ = kOurScale;
    }
  }
  phase_ = Phase::kEstablished;
  ++oldest_;
  expected_ = header.sequence + 1;
  send_window_ = header.window;
  deadline_.reset();
  losses_ = 0;
  Acknowledge();
}

void TcpConnection::OnAcknowledgement(const Header& header) {
  const size_t count = header.acknowledgement - oldest_;
  if (count > farthest_) return;
  send_window_ = size_t{header.window} << send_scale_;
  // A peer that answers with a closed window is alive.
  if (count != 0 || send_window_ == 0) losses_ = 0;
  if (count == 0) return;
  if (count > unacknowledged_.size()) phase_ = Row().after_own_fin_acknowledged;
  unacknowledged_.Drop(std::min(count, unacknowledged_.size()));
  oldest_ += static_cast<UINT32>(count);
  sent_ -= std::min(sent_, count);
  farthest_ -= count;
  deadline_.reset();
  if (farthest_ != 0) Watch();
}

void TcpConnection::OnData(const Header& header, ByteSpan data) {
  const size_t repeated = expected_ - header.sequence;
  if (data.empty() && !header.Has(kFin) && repeated == 0) return;
  if (repeated <= data.size() && !HasPeerFinished()) {
    const size_t fresh = data.size() - repeated;
    const size_t taken = std::min(fresh, ReceiveWindow());
    received_.Add(data.subspan(repeated, taken));
    const bool is_peer_fin = header.Has(kFin) && taken == fresh;
    if (is_peer_fin) phase_ = Row().after_peer_fin;
    expected_ += static_cast<UINT32>(taken) + (is_peer_fin ? 1 : 0);
    // A push is acknowledged with the rest of its burst, or at once by the answer that it asks for: a separate
    // acknowledgement just before that answer would cost both ends a segment.
    const bool is_plain = taken == data.size() && !header.Has(kFin);
    if (is_plain && ++unanswered_ < kLongestBurst) return;
  } else if (data.empty() && !header.Has(kFin) && repeated != 1) {
    // Only a probe asks for an answer; to answer mere acknowledgements would never end.
    return;
  }
  Acknowledge();
}

}  // namespace board
