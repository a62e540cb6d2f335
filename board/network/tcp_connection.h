// One TCP connection (RFC 9293) that this side has opened. It takes segments only in order, and
// after a loss sends everything again from there. It keeps no urgent data and has no congestion window.
#pragma once

#include <functional>
#include <vector>

#include "board/core/clock.h"
#include "board/network/udp.h"
#include "uefi/tcp4.h"

namespace board {

inline constexpr UINT8 kTcp = 6;

// Bytes that are added at one end and taken from the other.
class ByteQueue {
 public:
  ByteSpan View() const { return ByteSpan(bytes_).subspan(start_); }
  size_t size() const { return bytes_.size() - start_; }
  void Add(ByteSpan bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  void Drop(size_t count);

 private:
  std::vector<UINT8> bytes_;
  size_t start_ = 0;
};

class TcpConnection {
 public:
  // It may call back into the connection.
  using Sender = std::function<void(std::vector<UINT8> segment)>;
  struct Limits {
    size_t receive_buffer;
    UINT32 retries;
  };

  TcpConnection(Endpoint local, Endpoint remote, Limits limits, Sender sender);

  void Open();
  void Write(ByteSpan bytes) { unacknowledged_.Add(bytes); }
  // Sends what has been written, as far as the peer's window goes.
  void Flush();
  size_t Read(MutableByteSpan buffer);
  // Behind what has been written.
  void Finish();
  void Abort();

  void OnSegment(Ip4Address source, Ip4Address destination, ByteSpan segment);
  // Segments in the midst of a burst are acknowledged together. Call this as soon as no further one is waiting.
  void AcknowledgeBurst();
  bool IsInBurst() const { return unanswered_ != 0; }
  // When something sent is taken for lost, unless its acknowledgement comes first.
  std::optional<Duration> Deadline() const { return deadline_; }
  void OnDeadline();

  EFI_TCP4_CONNECTION_STATE State() const;
  // Whether the handshake has been answered, whatever came after.
  bool IsEstablished() const { return phase_ != Phase::kSynSent; }
  // Why the connection has broken, if it has.
  EFI_STATUS Failure() const { return failure_; }
  bool HasPeerFinished() const;
  // Whether this side has asked to finish, and whether the peer has acknowledged that.
  bool IsFinishing() const;
  bool HasFinished() const { return phase_ == Phase::kFinWait2 || phase_ == Phase::kClosed; }
  size_t Unread() const { return received_.size(); }
  size_t Unacknowledged() const { return unacknowledged_.size(); }

 private:
  struct Header;

  // How far the opening and the closing have come, as RFC 9293 names the states. A failure ends the connection
  // whatever its phase; kClosed is reached only by both sides finishing.
  enum class Phase { kSynSent, kEstablished, kFinWait1, kFinWait2, kCloseWait, kLastAck, kClosed };

  struct PhaseRow;
  const PhaseRow& Row() const;

  void Send(UINT8 flags, UINT32 sequence, ByteSpan data = {}, ByteSpan options = {});
  void SendSyn();
  void Acknowledge();
  void Fail(EFI_STATUS status);
  void Watch();
  size_t ReceiveWindow() const { return limits_.receive_buffer - received_.size(); }

  void OnSynAnswer(const Header& header, ByteSpan options);
  void OnAcknowledgement(const Header& header);
  void OnData(const Header& header, ByteSpan data);

  Endpoint local_;
  Endpoint remote_;
  Limits limits_;
  Sender sender_;
  EFI_STATUS failure_ = EFI_SUCCESS;
  Phase phase_ = Phase::kSynSent;

  // Counted from `oldest_`: the next byte to send, and the farthest that has ever been sent. A FIN counts as a byte.
  UINT32 oldest_;
  size_t sent_ = 0;
  size_t farthest_ = 0;
  ByteQueue unacknowledged_;
  size_t send_window_ = 0;
  size_t segment_size_;
  UINT8 send_scale_ = 0;
  std::optional<Duration> deadline_;
  UINT32 losses_ = 0;

  UINT32 expected_ = 0;
  UINT8 receive_scale_ = 0;
  size_t announced_window_ = 0;
  size_t unanswered_ = 0;
  ByteQueue received_;
};

}  // namespace board
