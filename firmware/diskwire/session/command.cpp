#include "diskwire/session/command.h"

#include <algorithm>

namespace diskwire {
namespace {

// Of a command.
constexpr UINT8 kReads = 0x40;
constexpr UINT8 kWrites = 0x20;
constexpr UINT8 kSimpleTask = 0x01;
// Of a Data-In.
constexpr UINT8 kHasStatus = 0x01;

struct ResidualFlags {
  UINT8 overflow;
  UINT8 underflow;
};
constexpr ResidualFlags kResidual = {0x04, 0x02};
constexpr ResidualFlags kReadResidual = {0x10, 0x08};

enum AdditionalHeaderType : UINT8 { kExtendedCdb = 1, kReadLength = 2 };

Result<void> AppendAdditionalHeader(Bytes& headers, AdditionalHeaderType type, ByteSpan contents) {
  constexpr UINT8 kReserved = 0;
  const BigEndian<UINT16> length = static_cast<UINT16>(sizeof(kReserved) + contents.size());
  TRY(AppendBytes(headers, length, type, kReserved, contents));
  return headers.Resize(headers.size() + PaddingFor(headers.size()));
}

// It works on a copy of the request, which the caller gets only with a status.
class IScsiTaskBlock {
 public:
  IScsiTaskBlock(IScsiConnRecord& connection, const Lun& lun, const ScsiRequest& request)
      : connection_(connection), lun_(lun), request_(request), tag_(connection.InitiatorTaskTag++) {
    if (Reads()) in_ = MutableBytesAt(request.InDataBuffer, request.InTransferLength);
    if (Writes()) out_ = BytesAt(request.OutDataBuffer, request.OutTransferLength);
    if (connection.InitiatorTaskTag == kNoTag) connection.InitiatorTaskTag = 0;
  }

  // The wait is counted from when the command goes out, so no unit of another task or of none draws it out. A timeout
  // of 0 asks for no limit.
  Result<void> Run() {
    if (request_.Timeout != 0) {
      deadline_ = TRY(Deadline::After(Interval::FromTimerUnits(2 * std::min(request_.Timeout, UINT64_MAX / 2))));
    }
    TRY(SendCommand());
    while (!has_status_) TRY(Handle(TRY(connection_.ReadHeader(deadline_))));
    return AccountForData();
  }

  const ScsiRequest& Outcome() const { return request_; }
  bool HasOverflowed() const { return has_overflowed_; }

 private:
  bool Reads() const { return request_.DataDirection != EFI_EXT_SCSI_DATA_DIRECTION_WRITE; }
  bool Writes() const { return request_.DataDirection != EFI_EXT_SCSI_DATA_DIRECTION_READ; }

  // With as much of the data as the target takes without being asked.
  Result<void> SendCommand() {
    const SessionValues& agreed = connection_.values;
    const size_t first_burst = std::min<size_t>(out_.size(), agreed.FirstBurstLength);
    const size_t immediate = agreed.ImmediateData ? std::min<size_t>(first_burst, agreed.MaxRecvDataSegmentLength) : 0;
    const size_t unsolicited = agreed.InitialR2T ? 0 : first_burst - immediate;

    RequestHeader header = {.opcode = kScsiCommand,
                            .flags = static_cast<UINT8>((unsolicited == 0 ? kFinal : 0) | (Reads() ? kReads : 0) |
                                                        (Writes() ? kWrites : 0) | kSimpleTask),
                            .lun = lun_,
                            .task_tag = tag_,
                            .expected_length = Writes() ? request_.OutTransferLength : request_.InTransferLength,
                            .CmdSN = connection_.CmdSN++};
    const ByteSpan cdb = BytesAt(request_.Cdb, request_.CdbLength);
    const size_t in_header = std::min(cdb.size(), sizeof(header.cdb));
    std::ranges::copy(cdb.first(in_header), header.cdb);

    Bytes additional;
    const BigEndian<UINT32> read_length = request_.InTransferLength;
    if (Reads() && Writes()) TRY(AppendAdditionalHeader(additional, kReadLength, BytesOf(read_length)));
    if (cdb.size() > in_header) TRY(AppendAdditionalHeader(additional, kExtendedCdb, cdb.subspan(in_header)));
    TRY(connection_.SendPdu(deadline_, header, out_.first(immediate), additional));
    sent_ = immediate;
    return IScsiSendDataOutBurst(kNoTag, immediate, unsolicited);
  }

  Result<void> IScsiSendDataOutBurst(UINT32 transfer_tag, size_t offset, size_t length) {
    for (UINT32 number = 0; length != 0; ++number) {
      const size_t piece = std::min<size_t>(length, connection_.values.MaxRecvDataSegmentLength);
      RequestHeader header = {.opcode = kDataOut,
                              .flags = piece == length ? kFinal : UINT8{0},
                              .lun = transfer_tag != kNoTag ? lun_ : Lun{},
                              .task_tag = tag_,
                              .transfer_tag = transfer_tag};
      header.data = {.DataSN = number, .offset = static_cast<UINT32>(offset)};
      TRY(connection_.SendPdu(deadline_, header, out_.subspan(offset, piece)));
      offset += piece;
      length -= piece;
      sent_ += piece;
    }
    return {};
  }

  Result<void> Handle(const ResponseHeader& header) {
    const UINT8 kind = header.Kind();
    if (kind == kNopIn || kind == kAsyncMessage) return HandleNews(header);
    if (kind >= kFirstOfVendor && kind <= kLastOfVendor) return connection_.ReadSegment(header, deadline_).Status();
    if (header.task_tag != tag_) return Error(EFI_PROTOCOL_ERROR);
    switch (kind) {
      case kDataIn: return IScsiHandleDataIn(header);
      case kReadyToTransfer: return IScsiHandleR2T(header);
      case kScsiResponse: return IScsiHandleScsiResponse(header);
      default: return Error(EFI_PROTOCOL_ERROR);
    }
  }

  // Pings and events belong to no task, and get no answer. Only a ping of the target's own takes no status number.
  Result<void> HandleNews(const ResponseHeader& header) {
    TRY(connection_.ReadSegment(header, deadline_));
    connection_.IScsiAdvanceCmdWindow(header);
    if (header.Kind() == kNopIn && header.task_tag == kNoTag) {
      return header.StatSN == connection_.ExpStatSN ? EFI_SUCCESS : EFI_PROTOCOL_ERROR;
    }
    return IScsiCheckSequence(connection_.ExpStatSN, header.StatSN);
  }

  Result<void> IScsiHandleDataIn(const ResponseHeader& header) {
    const size_t length = header.lengths.DataLength();
    TRY(IScsiCheckSequence(ExpDataSN_, header.DataSN));
    if (length != 0) {
      if (header.offset != received_ || received_ + length > in_.size()) return Error(EFI_PROTOCOL_ERROR);
      TRY(connection_.ReadSegmentInto(in_.subspan(received_, length), deadline_));
      received_ += length;
    }
    connection_.IScsiAdvanceCmdWindow(header);
    if (!header.Has(kHasStatus)) return {};

    if (!header.Has(kFinal)) return Error(EFI_PROTOCOL_ERROR);
    TRY(TakeStatus(header));
    request_.HostAdapterStatus = EFI_EXT_SCSI_STATUS_HOST_ADAPTER_OK;
    request_.TargetStatus = header.status;
    request_.SenseDataLength = 0;
    return ApplyResidual(header, kResidual, header.residual, request_.InTransferLength);
  }

  Result<void> IScsiHandleR2T(const ResponseHeader& header) {
    TRY(IScsiCheckSequence(ExpDataSN_, header.DataSN));
    const UINT32 length = header.desired_length;
    const bool is_sound = header.lengths.DataLength() == 0 && header.StatSN == connection_.ExpStatSN && length != 0 &&
                          length <= connection_.values.MaxBurstLength && header.offset == sent_ &&
                          UINT64{header.offset} + length <= out_.size();
    if (!is_sound) return Error(EFI_PROTOCOL_ERROR);
    return IScsiSendDataOutBurst(header.transfer_tag, header.offset, length);
  }

  Result<void> IScsiHandleScsiResponse(const ResponseHeader& header) {
    const Bytes segment = TRY(connection_.ReadSegment(header, deadline_));
    TRY(TakeStatus(header));
    connection_.IScsiAdvanceCmdWindow(header);
    request_.HostAdapterStatus = header.response;
    if (header.response != 0) return {};

    request_.TargetStatus = header.status;
    TRY(ApplyResidual(header, kReadResidual, header.read_residual, request_.InTransferLength));
    TRY(ApplyResidual(header, kResidual, header.residual,
                      Writes() ? request_.OutTransferLength : request_.InTransferLength));
    TakeSense(ByteReader(segment));
    return {};
  }

  Result<void> TakeStatus(const ResponseHeader& header) {
    has_status_ = true;
    return IScsiCheckSequence(connection_.ExpStatSN, header.StatSN);
  }

  Result<void> ApplyResidual(const ResponseHeader& header, ResidualFlags flags, UINT32 count, UINT32& length) {
    if (header.Has(flags.underflow)) {
      if (header.Has(flags.overflow) || count > length) return Error(EFI_PROTOCOL_ERROR);
      length -= count;
    } else if (header.Has(flags.overflow)) {
      length += std::min(count, UINT32_MAX - length);
      has_overflowed_ = true;
    }
    return {};
  }

  // A command that the target calls done must have moved every byte that the lengths now tell of, no more and no less.
  // One that failed tells of no byte that did not move.
  Result<void> AccountForData() {
    const bool is_done = request_.HostAdapterStatus == EFI_EXT_SCSI_STATUS_HOST_ADAPTER_OK &&
                         request_.TargetStatus == EFI_EXT_SCSI_STATUS_TARGET_GOOD;
    const auto account = [is_done](UINT32& length, size_t moved, size_t room) -> Result<void> {
      // After an overflow the length tells what the target had, and all the room must have been filled.
      const size_t told = std::min<size_t>(length, room);
      if (is_done && moved != told) return Error(EFI_PROTOCOL_ERROR);
      if (moved < told) length = static_cast<UINT32>(moved);
      return {};
    };
    TRY(account(request_.InTransferLength, received_, in_.size()));
    return account(request_.OutTransferLength, sent_, out_.size());
  }

  // As much as the segment claims, holds, and the request has room for.
  void TakeSense(ByteReader segment) {
    const size_t claimed = segment.ReadBigEndian<UINT16>().ValueOr(0);
    const size_t room = request_.SenseData != nullptr ? request_.SenseDataLength : 0;
    const ByteSpan sense = segment.Rest().first(std::min({claimed, segment.Remaining(), room}));
    std::ranges::copy(sense, static_cast<UINT8*>(request_.SenseData));
    request_.SenseDataLength = static_cast<UINT8>(sense.size());
  }

  IScsiConnRecord& connection_;
  const Lun& lun_;
  ScsiRequest request_;
  Deadline deadline_ = Deadline::Never();
  UINT32 tag_;
  // Each is empty unless the command goes that way.
  MutableByteSpan in_;
  ByteSpan out_;
  // Data moves in order, so each piece begins where the last one ended: these count from the start of each buffer.
  size_t received_ = 0;
  size_t sent_ = 0;
  UINT32 ExpDataSN_ = 0;
  bool has_status_ = false;
  bool has_overflowed_ = false;
};

}  // namespace

Result<void> IScsiRunCommand(IScsiConnRecord& connection, const Lun& lun, ScsiRequest& request) {
  if (IsEarlier(connection.MaxCmdSN, connection.CmdSN)) return Error(EFI_NOT_READY);
  IScsiTaskBlock task(connection, lun, request);
  const Result<void> ran = task.Run();
  // That status has a meaning here, so the network must not pass it on.
  if (!ran) return Error(ran.Status() == EFI_BAD_BUFFER_SIZE ? EFI_DEVICE_ERROR : ran.Status());
  request = task.Outcome();
  return task.HasOverflowed() ? EFI_BAD_BUFFER_SIZE : EFI_SUCCESS;
}

}  // namespace diskwire
