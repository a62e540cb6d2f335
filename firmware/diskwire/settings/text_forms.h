// Settings as the user types them and as servers send them. A parser fails with EFI_INVALID_PARAMETER.
#pragma once

#include "diskwire/settings/records.h"

namespace diskwire {

// An empty part is 0, and a dot may follow the last.
Result<Ip4Address> IScsiIp4FromText(AsciiView text);

// 0 for a mask whose ones aren't contiguous.
size_t IScsiMaskPrefixLength(Ip4Address mask);

// Up to four groups of hexadecimal digits, such as "4186-9". So "1" is the bytes 00 01.
Result<Lun> IScsiLunFromText(AsciiView text);
Result<String> IScsiLunToText(const Lun& lun);

// Six digits replace the last three bytes; all six bytes are shown.
Result<void> IScsiIsidFromText(TextView text, Isid& isid);
Result<String> IScsiIsidToText(const Isid& isid);

// Puts the name into lower case. EFI_PROTOCOL_ERROR unless it has the "iqn." form.
Result<void> IScsiCheckIqnName(std::span<CHAR8> name);

// Takes the target from a root path of RFC 4173, all of it or nothing. EFI_NOT_FOUND for a path of another kind.
Result<void> IScsiParseRootPath(AsciiView text, ISCSI_NIC_CONNECTION_SETTINGS& settings);

}  // namespace diskwire
