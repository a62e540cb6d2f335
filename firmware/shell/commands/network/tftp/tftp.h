// The command set that holds only tftp.
#pragma once

#include "lib/shell/command.h"

namespace shell {

Result<void> TftpCommandConstructor();
void TftpCommandDestructor();

}  // namespace shell
