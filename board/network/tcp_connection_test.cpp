#include "board/network/tcp_connection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/base/bytes.h"

namespace board {
namespace {

enum Flag : UINT8 { kFin = 0x01, kSyn = 0x02, kReset = 0x04, kAck = 0x10 };

constexpr Endpoint kLocal = {Ip4Address(10, 0, 2, 15), 50000};
constexpr Endpoint kRemote = {Ip4Address(10, 0, 2, 2), 3260};
constexpr UINT32 kPeerStart = 7000;

UINT32 BigEndian32(ByteSpan bytes, size_t offset) {
  return UINT32{bytes[offset]} << 24 | UINT32{bytes[offset + 1]} << 16 | UINT32{bytes[offset + 2]} << 8 |
         bytes[offset + 3];
}

// The far end, which answers by hand. It counts in its own sequence numbers and in those of the connection.
class TcpPeer {
 public:
  TcpPeer()
      : connection_(kLocal, kRemote, {.receive_buffer = 4096, .retries = 3},
                    [this](std::vector<UINT8> segment) { sent_.push_back(std::move(segment)); }) {}

  // What the connection sent last: its flags, and the sequence number that follows it.
  UINT8 LastFlags() const { return sent_.back()[13]; }
  UINT32 LastEnd() const {
    const std::vector<UINT8>& last = sent_.back();
    const size_t header = (last[12] >> 4) * 4;
    const UINT32 length = static_cast<UINT32>(last.size() - header) + ((last[13] & (kSyn | kFin)) != 0 ? 1 : 0);
    return BigEndian32(last, 4) + length;
  }

  void Receive(UINT8 flags, std::string_view data = {}) {
    std::vector<UINT8> segment(20);
    const auto put16 = [&](size_t at, UINT16 value) {
      segment[at] = static_cast<UINT8>(value >> 8);
      segment[at + 1] = static_cast<UINT8>(value);
    };
    const auto put32 = [&](size_t at, UINT32 value) {
      put16(at, static_cast<UINT16>(value >> 16));
      put16(at + 2, static_cast<UINT16>(value));
    };
    put16(0, kRemote.port);
    put16(2, kLocal.port);
    put32(4, next_);
    put32(8, acknowledged_);
    segment[12] = 5 << 4;
    segment[13] = flags;
    put16(14, 8192);
    segment.insert(segment.end(), data.begin(), data.end());
    const UINT16 sum = TransportSum(kTcp, kRemote.address, kLocal.address, segment);
    WriteAt(segment, 16, static_cast<UINT16>(~sum));
    next_ += static_cast<UINT32>(data.size()) + ((flags & (kSyn | kFin)) != 0 ? 1 : 0);
    connection_.OnSegment(kRemote.address, kLocal.address, segment);
  }

  // Acknowledges all that the connection has sent.
  void Catch() { acknowledged_ = LastEnd(); }

  void Establish() {
    connection_.Open();
    ASSERT_EQ(LastFlags(), kSyn);
    Catch();
    next_ = kPeerStart;
    Receive(kSyn | kAck);
    ASSERT_EQ(connection_.State(), Tcp4StateEstablished);
  }

  TcpConnection connection_;
  std::vector<std::vector<UINT8>> sent_;
  UINT32 next_ = kPeerStart;
  UINT32 acknowledged_ = 0;
};

TEST(TcpConnection, ClosesActivelyPassivelyAndWithBothFinsCrossing) {
  const auto state = [](TcpPeer& peer) { return peer.connection_.State(); };
  {
    TcpPeer peer;
    peer.connection_.Open();
    EXPECT_EQ(state(peer), Tcp4StateSynSent);
    EXPECT_FALSE(peer.connection_.IsEstablished());
  }
  {
    SCOPED_TRACE("this side first");
    TcpPeer peer;
    peer.Establish();
    peer.connection_.Finish();
    EXPECT_EQ(peer.LastFlags(), kFin | kAck);
    EXPECT_EQ(state(peer), Tcp4StateFinWait1);
    EXPECT_TRUE(peer.connection_.IsFinishing());
    peer.Catch();
    peer.Receive(kAck);
    EXPECT_EQ(state(peer), Tcp4StateFinWait2);
    EXPECT_TRUE(peer.connection_.HasFinished());
    EXPECT_FALSE(peer.connection_.HasPeerFinished());
    peer.Receive(kFin | kAck, "last");
    EXPECT_EQ(state(peer), Tcp4StateClosed);
    EXPECT_TRUE(peer.connection_.HasPeerFinished());
    EXPECT_EQ(peer.connection_.Unread(), 4);
    EXPECT_EQ(peer.connection_.Failure(), EFI_SUCCESS);
  }
  {
    SCOPED_TRACE("the peer first");
    TcpPeer peer;
    peer.Establish();
    peer.Receive(kFin | kAck);
    EXPECT_EQ(state(peer), Tcp4StateCloseWait);
    EXPECT_FALSE(peer.connection_.IsFinishing());
    peer.connection_.Finish();
    EXPECT_EQ(state(peer), Tcp4StateLastAck);
    peer.Catch();
    peer.Receive(kAck);
    EXPECT_EQ(state(peer), Tcp4StateClosed);
    EXPECT_TRUE(peer.connection_.HasFinished());
  }
  {
    SCOPED_TRACE("both at once");
    TcpPeer peer;
    peer.Establish();
    peer.connection_.Finish();
    peer.Receive(kFin | kAck);
    EXPECT_EQ(state(peer), Tcp4StateLastAck);
    peer.Catch();
    peer.Receive(kAck);
    EXPECT_EQ(state(peer), Tcp4StateClosed);
  }
}

TEST(TcpConnection, ARefusalOrAResetEndsItWithItsReason) {
  {
    TcpPeer peer;
    peer.connection_.Open();
    peer.Catch();
    peer.Receive(kReset | kAck);
    EXPECT_EQ(peer.connection_.State(), Tcp4StateClosed);
    EXPECT_EQ(peer.connection_.Failure(), EFI_CONNECTION_REFUSED);
    EXPECT_FALSE(peer.connection_.IsEstablished());
  }
  {
    TcpPeer peer;
    peer.Establish();
    peer.Receive(kReset);
    EXPECT_EQ(peer.connection_.State(), Tcp4StateClosed);
    EXPECT_EQ(peer.connection_.Failure(), EFI_CONNECTION_RESET);
    // What the peer has not heard of can't be taken back, and a closed connection is aborted all the same.
    peer.connection_.Abort();
    EXPECT_EQ(peer.connection_.Failure(), EFI_CONNECTION_RESET);
  }
}

// The peer may still hold a connection on these ports from before this machine was reset, and answer the SYN within
// it. That one is reset, and the SYN that follows opens the connection.
TEST(TcpConnection, AnAnswerWithinAnOlderConnectionIsResetAndTheNextSynOpens) {
  TcpPeer peer;
  peer.connection_.Open();
  const UINT32 syn_end = peer.LastEnd();
  const size_t sent = peer.sent_.size();

  peer.acknowledged_ = syn_end + 90'000;
  peer.Receive(kReset | kAck);
  EXPECT_EQ(peer.sent_.size(), sent) << "a reset that answers nothing of ours is dropped";
  peer.Receive(kAck);
  ASSERT_EQ(peer.sent_.size(), sent + 1);
  EXPECT_EQ(peer.LastFlags(), kReset);
  EXPECT_EQ(BigEndian32(peer.sent_.back(), 4), syn_end + 90'000);
  EXPECT_EQ(peer.connection_.State(), Tcp4StateSynSent);
  EXPECT_EQ(peer.connection_.Failure(), EFI_SUCCESS);

  peer.acknowledged_ = syn_end;
  peer.Receive(kSyn | kAck);
  EXPECT_EQ(peer.connection_.State(), Tcp4StateEstablished);
}

}  // namespace
}  // namespace board
