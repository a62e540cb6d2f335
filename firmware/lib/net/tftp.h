// What a TFTP client asks a server before it reads a file.
#pragma once

#include "lib/base/result.h"
#include "lib/base/string.h"
#include "uefi/mtftp4.h"

// The size of the file `name` on the client's server, from the answer to the option "tsize". EFI_UNSUPPORTED when
// the server answers without that option; EFI_INVALID_PARAMETER when its value is not a decimal number.
Result<UINT64> TftpQueryFileSize(EFI_MTFTP4_PROTOCOL& client, const AsciiString& name);
