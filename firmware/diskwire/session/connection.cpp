#include "diskwire/session/connection.h"

namespace diskwire {

Result<void> IScsiCheckSequence(UINT32& expected, UINT32 received) {
  if (received != expected) return Error(EFI_PROTOCOL_ERROR);
  ++expected;
  return {};
}

Result<void> IScsiConnRecord::SendPdu(const Deadline& deadline, RequestHeader header, ByteSpan data,
                                      ByteSpan additional_headers) const {
  static constexpr UINT8 kZeros[kWordSize] = {};
  header.lengths = {.additional_header_words = static_cast<UINT8>(additional_headers.size() / kWordSize),
                    .data_high = static_cast<UINT8>(data.size() >> 16),
                    .data_low = static_cast<UINT16>(data.size())};
  header.ExpStatSN = ExpStatSN;
  return stream.IScsiTcpSend(
      {BytesAt(&header, sizeof(header)), additional_headers, data, BytesAt(kZeros, PaddingFor(data.size()))}, deadline);
}

Result<ResponseHeader> IScsiConnRecord::ReadHeader(const Deadline& deadline) const {
  ResponseHeader header = {};
  TRY(stream.IScsiTcpReceive(MutableBytesOf(header), deadline));
  // No unit from a target has additional headers.
  if (header.lengths.additional_header_words != 0) return Error(EFI_PROTOCOL_ERROR);
  return header;
}

Result<void> IScsiConnRecord::ReadSegmentInto(MutableByteSpan place, const Deadline& deadline) const {
  UINT8 padding[kWordSize];
  TRY(stream.IScsiTcpReceive(place, deadline));
  return stream.IScsiTcpReceive({padding, PaddingFor(place.size())}, deadline);
}

Result<Bytes> IScsiConnRecord::ReadSegment(const ResponseHeader& header, const Deadline& deadline) const {
  if (header.lengths.DataLength() > kOurSegmentLimit) return Error(EFI_PROTOCOL_ERROR);
  Bytes data = TRY(Bytes::WithSize(header.lengths.DataLength()));
  TRY(ReadSegmentInto(data, deadline));
  return data;
}

// A window that ends before it begins is no news.
void IScsiConnRecord::IScsiAdvanceCmdWindow(const ResponseHeader& header) {
  if (!IsEarlier(header.MaxCmdSN, header.ExpCmdSN - 1) && IsEarlier(MaxCmdSN, header.MaxCmdSN)) {
    MaxCmdSN = header.MaxCmdSN;
  }
}

}  // namespace diskwire
