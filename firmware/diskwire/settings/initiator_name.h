// The one name under which all of the machine's interfaces log in. There is none until the user sets it.
#pragma once

#include "diskwire/settings/records.h"
#include "uefi/iscsi_initiator_name.h"

namespace diskwire {

extern constinit EFI_ISCSI_INITIATOR_NAME_PROTOCOL gInitiatorName;

Result<TextField<kNameSize>> ReadInitiatorName();
Result<void> WriteInitiatorName(TextField<kNameSize> name);

}  // namespace diskwire
