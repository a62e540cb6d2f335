// One SCSI command, from its unit to its status. Data goes straight from and to the caller's buffers.
#pragma once

#include "diskwire/session/connection.h"
#include "uefi/scsi_pass_thru.h"

namespace diskwire {

using ScsiRequest = EFI_EXT_SCSI_PASS_THRU_SCSI_REQUEST_PACKET;

// EFI_BAD_BUFFER_SIZE when the target had more data than the request has room for; the transfer length then tells how
// much. Only that failure leaves the connection in step, and no other changes the request's lengths. A command that
// succeeds tells in its transfer lengths what moved; one that the target calls good while less or more moved than it
// declared is EFI_PROTOCOL_ERROR.
Result<void> IScsiRunCommand(IScsiConnRecord& connection, const Lun& lun, ScsiRequest& request);

}  // namespace diskwire
