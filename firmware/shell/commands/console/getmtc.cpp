// getmtc: shows the firmware's monotonic count.

#include "lib/base/tables.h"
#include "lib/shell/command.h"
#include "shell/commands/console/messages.h"

namespace shell::level3 {
namespace {

Result<void> GetMtcCommandMain(Invocation& call) {
  UINT64 count = 0;
  const EFI_STATUS status = gBS->GetNextMonotonicCount(&count);
  if (EFI_ERROR(status)) return status == EFI_SECURITY_VIOLATION ? status : EFI_DEVICE_ERROR;
  call.Print(msg::kMonotonicCount, count);
  return {};
}

}  // namespace

extern constexpr Command kGetMtc = {
    .name = u"getmtc", .run = GetMtcCommandMain, .help = msg::kGetmtcHelp, .arguments = Exactly(0)};

}  // namespace shell::level3
