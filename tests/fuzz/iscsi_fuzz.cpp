// The first byte chooses what the rest is: a target's side of a login or of a command, or a root path.

#include "board/core/calendar.h"
#include "board/core/machine.h"
#include "diskwire/settings/text_forms.h"
#include "tests/support/iscsi_script.h"

using namespace diskwire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  [[maybe_unused]] static const auto& clock = board::AddDevice<board::RealTimeClock>();
  if (size == 0) return 0;
  const UINT8 kind = data[0] / 3 % 3;
  const UINT8 variant = data[0] % 3;
  ScriptedTarget target;
  target.script.assign(data + 1, data + size);
  IScsiConnRecord connection = {.stream = target};
  Account account = AccountWith(static_cast<ChapType>(variant));

  if (kind == 0) {
    Ignore(IScsiConnLoginRun(connection, account, false));
  } else if (kind == 1) {
    std::vector<UINT8> in(64), out(70'000), sense(18), cdb(20);
    ScsiRequest request = {0, in.data(), out.data(), sense.data(), cdb.data(), 64, 70'000, 20, variant, 0, 0, 18};
    connection.MaxCmdSN = connection.CmdSN;
    const Result<void> ran = IScsiRunCommand(connection, {}, request);
    if (ran && (request.InTransferLength > in.size() || request.OutTransferLength > out.size())) __builtin_trap();
  } else {
    Ignore(IScsiParseRootPath({reinterpret_cast<const CHAR8*>(data + 1), size - 1}, account.Settings));
  }
  if (!account.Settings.TargetName.IsTerminated()) __builtin_trap();
  return 0;
}
