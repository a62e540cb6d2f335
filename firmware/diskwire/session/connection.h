// A session's only connection: its numbering, what has been negotiated for it, and the framing of its units. After any
// failure the stream is out of step, and the connection must be given up.
#pragma once

#include <initializer_list>

#include "diskwire/session/pdu.h"
#include "lib/services/event.h"

namespace diskwire {

class Stream {
 public:
  static constexpr size_t kMostPieces = 4;

  // The pieces, one after another, or EFI_TIMEOUT once the deadline has passed: a peer that takes them slowly can't
  // draw out the exchange that they belong to.
  virtual Result<void> IScsiTcpSend(std::initializer_list<ByteSpan> pieces, const Deadline& deadline) = 0;
  // Fills the buffer, or fails with EFI_TIMEOUT once the deadline has passed.
  virtual Result<void> IScsiTcpReceive(MutableByteSpan buffer, const Deadline& deadline) = 0;

 protected:
  ~Stream() = default;
};

// The most data that we take in one unit.
inline constexpr UINT32 kOurSegmentLimit = 65536;

// What we offer, and after the login what has been agreed.
struct SessionValues {
  UINT32 MaxConnections = 1;
  bool InitialR2T = false;
  bool ImmediateData = true;
  UINT32 MaxBurstLength = 262144;
  UINT32 FirstBurstLength = 65536;
  UINT32 DefaultTime2Wait = 2;
  UINT32 DefaultTime2Retain = 20;
  UINT32 MaxOutstandingR2T = 1;
  UINT32 ErrorRecoveryLevel = 0;
  // The target's.
  UINT32 MaxRecvDataSegmentLength = 8192;
};

// In the serial arithmetic of RFC 1982.
constexpr bool IsEarlier(UINT32 first, UINT32 second) { return static_cast<INT32>(second - first) > 0; }

// Counts `expected` on, if that is the number that came.
Result<void> IScsiCheckSequence(UINT32& expected, UINT32 received);

struct IScsiConnRecord {
  // Fills in the lengths and ExpStatSN. The data is not copied.
  Result<void> SendPdu(const Deadline& deadline, RequestHeader header, ByteSpan data,
                       ByteSpan additional_headers = {}) const;

  // A header must be followed by one of the other two: for data that has its place, and for any other.
  Result<ResponseHeader> ReadHeader(const Deadline& deadline) const;
  Result<void> ReadSegmentInto(MutableByteSpan place, const Deadline& deadline) const;
  Result<Bytes> ReadSegment(const ResponseHeader& header, const Deadline& deadline) const;

  void IScsiAdvanceCmdWindow(const ResponseHeader& header);

  Stream& stream;
  UINT16 Cid = 1;
  UINT16 Tsih = 0;
  UINT16 TargetPortalGroupTag = 0;
  UINT32 InitiatorTaskTag = 1;
  UINT32 CmdSN = 1;
  UINT32 MaxCmdSN = 0;
  UINT32 ExpStatSN = 0;
  SessionValues values = {};
};

}  // namespace diskwire
