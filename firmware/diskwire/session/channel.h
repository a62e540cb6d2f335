// A TCP connection to the target. Each call polls until it is done, so the firmware holds no buffer afterwards.
#pragma once

#include "diskwire/session/connection.h"
#include "lib/net/service.h"
#include "lib/services/event.h"
#include "uefi/tcp4.h"

namespace diskwire {

class IScsiTcpChannel final : public Stream {
 public:
  IScsiTcpChannel() = default;
  IScsiTcpChannel(const IScsiTcpChannel&) = delete;
  IScsiTcpChannel& operator=(const IScsiTcpChannel&) = delete;
  ~IScsiTcpChannel();

  Result<void> IScsiTcpOpen(EFI_HANDLE nic, const ISCSI_NIC_CONNECTION_SETTINGS& endpoints);
  Result<void> IScsiTcpConnect();
  // Resets the connection. It frees nothing, and so is fit for the end of the boot services.
  void IScsiTcpAbort();

  Result<void> IScsiTcpSend(std::initializer_list<ByteSpan> pieces, const Deadline& deadline) override;
  Result<void> IScsiTcpReceive(MutableByteSpan buffer, const Deadline& deadline) override;

  EFI_HANDLE Child() const { return tcp_.Handle(); }

 private:
  void IScsiTcpSignalDone() { is_done_ = true; }
  // Each operation begins with this token, and ends with Await.
  EFI_TCP4_COMPLETION_TOKEN NewToken();
  // Until the token is done, or either deadline has passed.
  Result<void> Await(EFI_TCP4_COMPLETION_TOKEN& token, const Deadline& deadline,
                     const Deadline& also = Deadline::Never());

  volatile bool is_done_ = false;
  Event completion_;
  Deadline deadline_ = Deadline::Never();  // of what the channel itself begins: the connect, a send, the abort
  Service<EFI_TCP4_PROTOCOL> tcp_;
};

}  // namespace diskwire
