// The login of a normal session, from the security stage to the full feature phase, without digests.
#pragma once

#include "diskwire/session/connection.h"

namespace diskwire {

// Who logs in, and where.
struct Account {
  TextField<kNameSize> InitiatorName;
  IScsiSessionSettings Settings;
  ISCSI_NIC_CHAP_SETTINGS AuthConfig;
};

// EFI_MEDIA_CHANGED when the target sends us elsewhere; the account then has the new address. A session that is
// reinstated doesn't mind which command the target expects. Neither a silent target nor a talkative one can keep this
// from returning.
Result<void> IScsiConnLoginRun(IScsiConnRecord& connection, Account& account, bool is_reinstatement);

}  // namespace diskwire
