// The first byte chooses what the rest is: a target's side of a login or of a command, a root path, or the target's
// side of a session that has logged in, with the commands that the initiator then sends.

#include "board/core/calendar.h"
#include "board/core/machine.h"
#include "diskwire/settings/text_forms.h"
#include "tests/support/iscsi_script.h"

using namespace diskwire;

namespace {

constexpr size_t kCommandsPerSession = 4;

// The target's side of a login without CHAP, which the initiator accepts, so that a session's input goes past it.
void AnswerLogin(ScriptedTarget& target) {
  constexpr std::pair<UINT8, std::string_view> kAnswers[] = {
      {0x81, "TargetPortalGroupTag=1 AuthMethod=None "},
      {0x87,
       "HeaderDigest=None DataDigest=None ErrorRecoveryLevel=0 InitialR2T=No ImmediateData=Yes MaxBurstLength=1024 "
       "FirstBurstLength=512 MaxConnections=1 DefaultTime2Wait=2 DefaultTime2Retain=0 MaxOutstandingR2T=1 "
       "MaxRecvDataSegmentLength=512 "},
  };
  UINT32 status_number = 0;
  for (const auto& [flags, text] : kAnswers) {
    std::string data(text);
    std::ranges::replace(data, ' ', '\0');
    ResponseHeader header = {.opcode = kLoginResponse,
                             .flags = flags,
                             .task_tag = 1,
                             .StatSN = status_number++,
                             .ExpCmdSN = 1,
                             .MaxCmdSN = 9};
    header.lengths.data_low = static_cast<UINT16>(data.size());
    data.resize(data.size() + PaddingFor(data.size()));
    for (const ByteSpan part : {BytesOf(header), BytesOf(data)}) {
      target.script.insert(target.script.end(), part.begin(), part.end());
    }
  }
}

ScsiRequest RequestInto(std::vector<UINT8>& in, std::vector<UINT8>& out, std::vector<UINT8>& sense,
                        std::vector<UINT8>& cdb, UINT8 direction) {
  return {0, in.data(), out.data(), sense.data(), cdb.data(), 64, 70'000, 20, direction, 0, 0, 18};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  [[maybe_unused]] static const auto& clock = board::AddDevice<board::RealTimeClock>();
  if (size == 0) return 0;
  const UINT8 kind = data[0] / 3 % 4;
  const UINT8 variant = data[0] % 3;
  ScriptedTarget target;
  if (kind == 3) AnswerLogin(target);
  target.script.insert(target.script.end(), data + 1, data + size);
  IScsiConnRecord connection = {.stream = target};
  Account account = AccountWith(kind == 3 ? kNoChap : static_cast<ChapType>(variant));
  std::vector<UINT8> in(64), out(70'000), sense(18), cdb(20);
  const auto run_command = [&] {
    ScsiRequest request = RequestInto(in, out, sense, cdb, variant);
    const Result<void> ran = IScsiRunCommand(connection, {}, request);
    if (ran && (request.InTransferLength > in.size() || request.OutTransferLength > out.size())) __builtin_trap();
    return ran.Ok();
  };

  if (kind == 0) {
    Ignore(IScsiConnLoginRun(connection, account, false));
  } else if (kind == 1) {
    connection.MaxCmdSN = connection.CmdSN;
    run_command();
  } else if (kind == 3) {
    connection.MaxCmdSN = 1;
    if (!IScsiConnLoginRun(connection, account, false)) __builtin_trap();  // the login above is a sound one
    for (size_t command = 0; command < kCommandsPerSession && run_command(); ++command) {
    }
  } else {
    Ignore(IScsiParseRootPath({reinterpret_cast<const CHAR8*>(data + 1), size - 1}, account.Settings));
  }
  if (!account.Settings.TargetName.IsTerminated()) __builtin_trap();
  return 0;
}
