// A session as a SCSI channel with one target, whose id is 0, and one LUN. Every request is done when the call returns.
#pragma once

#include "diskwire/session/session.h"

namespace diskwire {

struct ScsiChannel : EFI_EXT_SCSI_PASS_THRU_PROTOCOL {
  explicit ScsiChannel(IScsiSessionRecord& served);
  ScsiChannel(const ScsiChannel&) = delete;
  ScsiChannel& operator=(const ScsiChannel&) = delete;

  IScsiSessionRecord& session;
  EFI_EXT_SCSI_PASS_THRU_MODE mode;
};

}  // namespace diskwire
