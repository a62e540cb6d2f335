#include <gtest/gtest.h>

#include <set>
#include <string>

#include "board/core/calendar.h"
#include "board/core/machine.h"
#include "diskwire/session/md5.h"
#include "tests/support/firmware.h"
#include "tests/support/iscsi_script.h"

namespace diskwire {
namespace {

constexpr std::string_view kGreeting = "TargetPortalGroupTag=7 AuthMethod=None ";
constexpr std::string_view kTerms =
    "HeaderDigest=None DataDigest=None ErrorRecoveryLevel=0 InitialR2T=No ImmediateData=Yes MaxBurstLength=1000 "
    "FirstBurstLength=99999 MaxConnections=1 DefaultTime2Wait=5 DefaultTime2Retain=5 MaxOutstandingR2T=1 ";
constexpr UINT8 kLeavesSecurity = 0x81, kLeavesOperational = 0x87, kContinuesOperational = 0x44;

std::string Hex(ByteSpan bytes) {
  std::string text;
  for (const UINT8 byte : bytes) text += {"0123456789abcdef"[byte >> 4], "0123456789abcdef"[byte & 15]};
  return text;
}

struct Exchange {
  // A blank in the data stands for a terminator.
  void Answer(ResponseHeader header, std::string_view text = {}) {
    std::string data(text);
    std::ranges::replace(data, ' ', '\0');
    header.lengths.data_low = static_cast<UINT16>(data.size());
    if (header.task_tag == 0) header.task_tag = 1;
    if (header.ExpCmdSN == 0) header.ExpCmdSN = 1;
    header.MaxCmdSN = 9;
    data.resize(data.size() + PaddingFor(data.size()));
    for (const ByteSpan part : {BytesOf(header), BytesOf(data)}) {
      target.script.insert(target.script.end(), part.begin(), part.end());
    }
  }
  void AnswerLogin(UINT8 flags, std::string_view text) {
    Answer({.opcode = kLoginResponse, .flags = flags, .StatSN = status_number++}, text);
  }

  EFI_STATUS LogIn() { return IScsiConnLoginRun(connection, account, false).Status(); }
  // Without a timeout, the command may wait for ever.
  EFI_STATUS Run(UINT8 direction, UINT8 cdb_length = 6, Interval timeout = {}) {
    request = {timeout.TimerUnits(), in.data(), out.data(), sense, cdb, 8, static_cast<UINT32>(out.size()),
               cdb_length,           direction, 9,          9,     4};
    return IScsiRunCommand(connection, {}, request).Status();
  }
  RequestHeader Sent(size_t index) const { return *ReadAt<RequestHeader>(target.sent.at(index)); }
  // With blanks for the terminators.
  std::string SentText(size_t index) const {
    std::string text(target.sent.at(index).begin() + sizeof(RequestHeader), target.sent[index].end());
    text.resize(Sent(index).lengths.DataLength());
    std::ranges::replace(text, '\0', ' ');
    return text;
  }

  ScriptedTarget target;
  IScsiConnRecord connection = {.stream = target, .MaxCmdSN = 1};
  Account account = AccountWith(kNoChap);
  UINT32 status_number = 0;
  std::string in = "........";
  std::vector<UINT8> out = std::vector<UINT8>(0x20000);
  UINT8 sense[4] = {}, cdb[32] = {};
  ScsiRequest request = {};
};

TEST(Md5, GivesTheDigestsOfItsStandard) {
  const std::string digits = "1234567890123456789012345678901234567890";
  const std::pair<std::string, const char*> kCases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {digits + digits, "57edf4a22be3c955ac49da2e2107b67a"}};
  for (const auto& [text, digest] : kCases) {
    IScsiMd5State state = Md5Start();
    Md5Feed(state, BytesOf(text));
    EXPECT_EQ(Hex(Md5Finish(state)), digest);
  }
}

TEST(Login, WaitsForTheTargetAndGathersItsPieces) {
  Exchange exchange;
  exchange.AnswerLogin(0, kGreeting);
  exchange.AnswerLogin(kLeavesSecurity, "");
  exchange.AnswerLogin(kContinuesOperational, kTerms.substr(0, 30));
  exchange.AnswerLogin(kLeavesOperational, kTerms.substr(30));
  ASSERT_EQ(exchange.LogIn(), EFI_SUCCESS);
  for (const size_t without_keys : {1, 3}) EXPECT_EQ(exchange.target.sent[without_keys].size(), sizeof(RequestHeader));
  const SessionValues& values = exchange.connection.values;
  EXPECT_EQ(
      std::tuple(values.MaxBurstLength, values.FirstBurstLength, values.DefaultTime2Wait, values.DefaultTime2Retain),
      std::tuple(1000U, 65536U, 5U, 5U));
  EXPECT_EQ(exchange.connection.TargetPortalGroupTag, 7);
}

TEST(Login, RefusesTermsThatCannotBeKept) {
  const std::pair<std::string, const char*> kChanges[] = {{"HeaderDigest=None", "HeaderDigest=CRC32"},
                                                          {"MaxConnections=1 ", ""},
                                                          {"Level=0", "Level=3"},
                                                          {"Wait=5", "Wait=3601"},
                                                          {"Length=1000", "Length=99999999999999999999999"},
                                                          {"R2T=1", "R2T=1 MaxRecvDataSegmentLength=0"},
                                                          {"R2T=1", "R2T=1 Unheard=Yes"},
                                                          {"R2T=1 ", "R2T=1"}};
  for (const auto& [from, to] : kChanges) {
    Exchange exchange;
    exchange.AnswerLogin(kLeavesSecurity, kGreeting);
    exchange.AnswerLogin(kLeavesOperational, std::string(kTerms).replace(kTerms.find(from), from.size(), to));
    EXPECT_EQ(exchange.LogIn(), EFI_PROTOCOL_ERROR) << to;
  }
}

TEST(Login, CannotBeDrawnOutOrCutShort) {
  Exchange endless;
  for (int piece = 0; piece < 100; ++piece) endless.AnswerLogin(0x40, "a");
  EXPECT_EQ(endless.LogIn(), EFI_PROTOCOL_ERROR);

  // Each piece 15 seconds after its request: the login ends when a silent target's would.
  Exchange slow;
  for (int piece = 0; piece < 15; ++piece) {
    slow.target.Pause(Seconds(15));
    slow.AnswerLogin(0x40, "a");
  }
  EXPECT_EQ(slow.LogIn(), EFI_TIMEOUT);
  EXPECT_EQ(slow.target.sent.size(), 2U);

  Exchange hasty;
  hasty.account = AccountWith(kMutualChap);
  hasty.AnswerLogin(kLeavesSecurity, "TargetPortalGroupTag=1 AuthMethod=CHAP ");
  EXPECT_EQ(hasty.LogIn(), EFI_PROTOCOL_ERROR);
}

TEST(Login, RefusesAResponseThatDoesNotFitItsRequest) {
  // The first request asks to leave the security stage unless it offers CHAP.
  const auto kLoginResponseHeader = ResponseHeader{.opcode = kLoginResponse, .flags = kLeavesSecurity};
  const auto with = [&](auto change) {
    ResponseHeader header = kLoginResponseHeader;
    change(header);
    return header;
  };
  const std::tuple<ResponseHeader, ChapType, std::string_view> kCases[] = {
      {with([](auto& header) { header.opcode = 0x3F; }), kNoChap, kGreeting},
      {with([](auto& header) { header.opcode = kScsiResponse; }), kNoChap, ""},
      {with([](auto& header) { header.flags |= 0x40; }), kNoChap, kGreeting},
      {with([](auto& header) { header.flags = 0x85; }), kNoChap, kGreeting},
      {with([](auto& header) { header.flags = 0x83; }), kNoChap, kGreeting},
      {kLoginResponseHeader, kOneWayChap, "TargetPortalGroupTag=1 AuthMethod=CHAP "},
      {with([](auto& header) { header.session.isid[5] = 1; }), kNoChap, kGreeting},
      {with([](auto& header) { header.task_tag = 2; }), kNoChap, kGreeting},
      {with([](auto& header) { header.ExpCmdSN = 2; }), kNoChap, kGreeting},
      {with([](auto& header) { header.status_class = 2; }), kNoChap, kGreeting},
      {with([](auto& header) { header.status_class = 1; }), kNoChap, ""}};
  const auto log_in = [](const ResponseHeader& header, ChapType chap, std::string_view text) {
    Exchange exchange;
    exchange.account = AccountWith(chap);
    exchange.Answer(header, text);
    return exchange.LogIn();
  };
  // Where the script ends.
  EXPECT_EQ(log_in(kLoginResponseHeader, kNoChap, kGreeting), EFI_TIMEOUT);
  for (const auto& [header, chap, text] : kCases) {
    EXPECT_EQ(log_in(header, chap, text), EFI_PROTOCOL_ERROR) << &header - &std::get<0>(kCases[0]);
  }
}

TEST(Login, AnswersAChallengeOnlyWithASecretLongEnough) {
  constexpr std::string_view kChallenge = "CHAP_A=5 CHAP_I=1 CHAP_C=0X000102030405060708090a0b0c0d0eF ";
  const std::tuple<std::string_view, std::string_view, EFI_STATUS> kCases[] = {
      {"elevenbytes", kChallenge, EFI_SUCCESS},
      {"ten-bytes!", kChallenge, EFI_PROTOCOL_ERROR},
      {"elevenbytes", "CHAP_A=7 CHAP_I=1 CHAP_C=0x00 ", EFI_PROTOCOL_ERROR},
      {"elevenbytes", "CHAP_A=5 CHAP_C=0x00 ", EFI_PROTOCOL_ERROR}};
  for (const auto& [secret, challenge, status] : kCases) {
    Exchange exchange;
    exchange.account = AccountWith(kOneWayChap);
    ASSERT_TRUE(exchange.account.AuthConfig.CHAPSecret.Assign(secret));
    exchange.AnswerLogin(0, "TargetPortalGroupTag=1 AuthMethod=CHAP ");
    exchange.AnswerLogin(0, challenge);
    exchange.AnswerLogin(kLeavesSecurity, "");
    exchange.AnswerLogin(kLeavesOperational, kTerms);
    EXPECT_EQ(exchange.LogIn(), status) << secret << challenge;
    if (status != EFI_SUCCESS) continue;
    // MD5 of the identifier's byte, the secret and the bytes 00 to 0F, the odd last digit being a byte of its own.
    EXPECT_EQ(exchange.SentText(1), "CHAP_A=5 ");
    EXPECT_EQ(exchange.SentText(2), "CHAP_N=us CHAP_R=0x7C48FB6A9861691438D8858BB503A864 ");
  }
}

TEST(Login, TellsTheTargetsRefusalsApart) {
  const std::tuple<UINT8, UINT8, EFI_STATUS> kCases[] = {
      {2, 1, EFI_ACCESS_DENIED},  {2, 2, EFI_ACCESS_DENIED}, {2, 3, EFI_NOT_FOUND},     {2, 4, EFI_NOT_FOUND},
      {2, 7, EFI_PROTOCOL_ERROR}, {3, 1, EFI_NOT_READY},     {4, 0, EFI_PROTOCOL_ERROR}};
  for (const auto [status_class, detail, status] : kCases) {
    Exchange exchange;
    ResponseHeader header = {.opcode = kLoginResponse};
    header.status_class = status_class;
    header.status_detail = detail;
    exchange.Answer(header);
    EXPECT_EQ(exchange.LogIn(), status) << +status_class << "/" << +detail;
  }
}

// Here the firmware has a clock but no random numbers, so the challenges come from the fallback.
TEST(Login, ChallengesTheTargetAnewEachTime) {
  board::AddDevice<board::RealTimeClock>();
  std::set<std::string> challenges;
  for (int login = 0; login < 4; ++login) {
    Exchange exchange;
    exchange.account = AccountWith(kMutualChap);
    exchange.AnswerLogin(0, "TargetPortalGroupTag=1 AuthMethod=CHAP ");
    exchange.AnswerLogin(0, "CHAP_A=5 CHAP_I=1 CHAP_C=0x0001 ");
    EXPECT_EQ(exchange.LogIn(), EFI_TIMEOUT);
    const std::string proof = exchange.SentText(2);
    challenges.insert(proof.substr(proof.find("CHAP_C=")));
  }
  EXPECT_EQ(challenges.size(), 4U);
}

TEST(Login, ARedirectionTakesTheFirstUsableAddress) {
  Exchange exchange;
  ResponseHeader header = {.opcode = kLoginResponse};
  header.status_class = 1;
  exchange.Answer(header,
                  "TargetAddress=host:1 TargetAddress=1.1.1.1,1 TargetAddress=1.1.1.1:65536 "
                  "TargetAddress=10.0.0.9:3261,1 ");
  ASSERT_EQ(exchange.LogIn(), EFI_MEDIA_CHANGED);
  EXPECT_EQ(Ip4Address(exchange.account.Settings.TargetIp), Ip4Address(10, 0, 0, 9));
  EXPECT_EQ(+exchange.account.Settings.TargetPort, 3261);

  Exchange nowhere;
  nowhere.Answer(header, "TargetAddress=host:1 ");
  EXPECT_EQ(nowhere.LogIn(), EFI_PROTOCOL_ERROR);
}

TEST(Command, AReadPassesOverNewsAndSendsNoData) {
  Exchange exchange;
  exchange.Answer({.opcode = kDataIn}, "abc");
  exchange.Answer({.opcode = kNopIn, .task_tag = kNoTag}, "ping");
  exchange.Answer({.opcode = kAsyncMessage, .task_tag = kNoTag}, "event");
  exchange.Answer({.opcode = kDataIn, .flags = 0x83, .StatSN = 1, .DataSN = 1, .offset = 3, .residual = 3}, "de");
  ASSERT_EQ(exchange.Run(EFI_EXT_SCSI_DATA_DIRECTION_READ), EFI_SUCCESS);
  EXPECT_EQ(exchange.in, "abcde...");
  EXPECT_EQ(
      std::tuple(exchange.request.InTransferLength, exchange.request.TargetStatus, exchange.request.SenseDataLength),
      std::tuple(5U, 0, 0));
  EXPECT_EQ(exchange.target.sent, std::vector(1, exchange.target.sent[0]));
  EXPECT_EQ(exchange.target.sent[0].size(), sizeof(RequestHeader));
}

// The target sends a unit of no task each second, of each kind in turn, and then the data. A command may wait twice its
// timeout, counted from when it went out.
TEST(Command, WaitsNoLongerForUnitsOfNoTaskThanForSilence) {
  constexpr UINT32 kVendorsEvent = 0xFF00'0000;
  for (const auto [seconds, status, data] :
       {std::tuple(29, EFI_SUCCESS, "abcdefgh"), std::tuple(31, EFI_TIMEOUT, "........")}) {
    Exchange exchange;
    UINT32 status_number = 0;
    for (int second = 0; second < seconds; ++second) {
      exchange.target.Pause(Seconds(1));
      switch (second % 3) {
        case 0: exchange.Answer({.opcode = kNopIn, .task_tag = kNoTag, .StatSN = status_number}, "ping"); break;
        case 1: exchange.Answer({.opcode = kFirstOfVendor, .task_tag = kNoTag}, "vendor"); break;
        default:
          exchange.Answer(
              {.opcode = kAsyncMessage, .task_tag = kNoTag, .StatSN = status_number++, .DataSN = kVendorsEvent});
      }
    }
    exchange.Answer({.opcode = kDataIn, .flags = 0x81, .StatSN = status_number}, "abcdefgh");
    EXPECT_EQ(exchange.Run(EFI_EXT_SCSI_DATA_DIRECTION_READ, 6, Seconds(15)), status) << seconds;
    EXPECT_EQ(exchange.in, data) << seconds;
  }
}

TEST(Command, AWriteSendsItsFirstBurstUnaskedAndTheRestOnRequest) {
  Exchange exchange;
  exchange.Answer({.opcode = kReadyToTransfer, .transfer_tag = 5, .offset = 0x10000, .residual = 0x10000});
  exchange.Answer({.opcode = kScsiResponse, .status = 2}, " \x40sen");
  ASSERT_EQ(exchange.Run(EFI_EXT_SCSI_DATA_DIRECTION_BIDIRECTIONAL, 32), EFI_SUCCESS);
  ASSERT_EQ(exchange.target.sent.size(), 16U);
  EXPECT_EQ(Hex(ByteSpan(exchange.target.sent[0]).first(8)), "0161000007002000");
  EXPECT_EQ(Hex(ByteSpan(exchange.target.sent[0]).subspan(48, 12)), "000502000000000800110100");
  for (UINT32 index = 1; index < 16; ++index) {
    const RequestHeader header = exchange.Sent(index);
    EXPECT_EQ((std::array<UINT32, 4>{header.flags, header.transfer_tag, header.data.DataSN, header.data.offset}),
              (std::array<UINT32, 4>{index % 8 == 7 ? kFinal : 0U, index < 8 ? kNoTag : 5,
                                     index < 8 ? index - 1 : index - 8, index * 8192}));
  }
  EXPECT_EQ(std::tuple(exchange.request.TargetStatus, exchange.request.SenseDataLength), std::tuple(2, 3));
}

// A target that takes each unit a second after it is offered: a write whose data goes out in sixteen of them ends when
// the command's wait does, and a login when its response's does.
TEST(Command, ATargetThatTakesUnitsSlowlyDrawsOutNoExchange) {
  Exchange write;
  write.target.send_delay = Seconds(1);
  write.Answer({.opcode = kReadyToTransfer, .transfer_tag = 5, .offset = 0x10000, .residual = 0x10000});
  write.Answer({.opcode = kScsiResponse});
  EXPECT_EQ(write.Run(EFI_EXT_SCSI_DATA_DIRECTION_WRITE, 6, Seconds(3)), EFI_TIMEOUT);
  EXPECT_EQ(write.target.sent.size(), 5U);

  Exchange login;
  login.target.send_delay = Seconds(17);
  login.AnswerLogin(kLeavesSecurity, kGreeting);
  EXPECT_EQ(login.LogIn(), EFI_TIMEOUT);
  EXPECT_TRUE(login.target.sent.empty());
}

TEST(Command, UnsoundUnitsTouchNeitherBufferNorLengths) {
  const ResponseHeader kCases[] = {{.opcode = kDataIn, .offset = 5},
                                   {.opcode = kDataIn, .offset = 0xFFFF'FFFE},
                                   {.opcode = kDataIn, .task_tag = 2},
                                   {.opcode = kDataIn, .DataSN = 0xFFFF'FFFF},
                                   {.opcode = kReadyToTransfer, .offset = 0xFFFF'FF00, .residual = 0x200},
                                   {.opcode = kScsiResponse, .flags = 0x08, .offset = 9},
                                   {.opcode = kScsiResponse, .flags = 0x16, .offset = 9},
                                   {.opcode = kScsiResponse, .StatSN = 0xFFFF'FFFF},
                                   {.opcode = 0x3F}};
  for (const ResponseHeader& header : kCases) {
    Exchange exchange;
    exchange.Answer(header, header.opcode == kDataIn ? "data" : "");
    EXPECT_EQ(exchange.Run(EFI_EXT_SCSI_DATA_DIRECTION_BIDIRECTIONAL), EFI_PROTOCOL_ERROR) << &header - kCases;
    EXPECT_EQ(std::tuple(exchange.in, exchange.request.InTransferLength), std::tuple("........", 8U));
  }
}

TEST(Command, AFailureOfTheTargetLeavesStatusAndSenseAloneAndTellsOfNoData) {
  Exchange exchange;
  exchange.Answer({.opcode = kScsiResponse, .flags = 0x82, .response = 1, .status = 2, .residual = 4}, " \x02se");
  ASSERT_EQ(exchange.Run(EFI_EXT_SCSI_DATA_DIRECTION_READ), EFI_SUCCESS);
  EXPECT_EQ(std::tuple(exchange.request.HostAdapterStatus, exchange.request.TargetStatus,
                       exchange.request.SenseDataLength, exchange.request.InTransferLength),
            std::tuple(1, 9, 4, 0U));
}

// Of the 8 bytes that a read asks for, or the 128 KiB of a write whose first 64 KiB go unasked.
TEST(Command, TheLengthsTellOnlyOfDataThatMovedOnce) {
  using Answers = std::vector<std::pair<ResponseHeader, std::string_view>>;
  constexpr UINT8 kLast = 0x81, kLastShort = 0x83, kShort = 0x82;
  constexpr UINT32 kHalf = 0x10000;
  constexpr UINT8 kRead = EFI_EXT_SCSI_DATA_DIRECTION_READ, kWrite = EFI_EXT_SCSI_DATA_DIRECTION_WRITE;
  const struct {
    const char* name;
    UINT8 direction;
    Answers answers;
    EFI_STATUS status;
    UINT32 in_length, out_length;
  } kCases[] = {
      {"short", kRead, {{{.opcode = kDataIn, .flags = kLast}, "abc"}}, EFI_PROTOCOL_ERROR, 8, 2 * kHalf},
      {"short and told",
       kRead,
       {{{.opcode = kDataIn, .flags = kLastShort, .residual = 5}, "abc"}},
       EFI_SUCCESS,
       3,
       2 * kHalf},
      {"told of less",
       kRead,
       {{{.opcode = kDataIn, .flags = kLastShort, .residual = 6}, "abc"}},
       EFI_PROTOCOL_ERROR,
       8,
       2 * kHalf},
      {"overlapping",
       kRead,
       {{{.opcode = kDataIn}, "abcd"}, {{.opcode = kDataIn, .flags = kLast, .DataSN = 1, .offset = 2}, "efgh"}},
       EFI_PROTOCOL_ERROR,
       8,
       2 * kHalf},
      {"again",
       kRead,
       {{{.opcode = kDataIn}, "abcd"}, {{.opcode = kDataIn, .flags = kLast, .DataSN = 1}, "abcd"}},
       EFI_PROTOCOL_ERROR,
       8,
       2 * kHalf},
      {"with a gap",
       kRead,
       {{{.opcode = kDataIn}, "abcd"}, {{.opcode = kDataIn, .flags = kLast, .DataSN = 1, .offset = 5}, "fgh"}},
       EFI_PROTOCOL_ERROR,
       8,
       2 * kHalf},
      {"short, then good",
       kRead,
       {{{.opcode = kDataIn}, "abc"}, {{.opcode = kScsiResponse}, ""}},
       EFI_PROTOCOL_ERROR,
       8,
       2 * kHalf},
      {"short, then failed",
       kRead,
       {{{.opcode = kDataIn}, "abc"}, {{.opcode = kScsiResponse, .status = 2}, ""}},
       EFI_SUCCESS,
       3,
       2 * kHalf},
      {"written in part", kWrite, {{{.opcode = kScsiResponse}, ""}}, EFI_PROTOCOL_ERROR, 8, 2 * kHalf},
      {"written in part and told",
       kWrite,
       {{{.opcode = kScsiResponse, .flags = kShort, .residual = kHalf}, ""}},
       EFI_SUCCESS,
       8,
       kHalf},
      {"asked again",
       kWrite,
       {{{.opcode = kReadyToTransfer, .transfer_tag = 5, .residual = kHalf}, ""}},
       EFI_PROTOCOL_ERROR,
       8,
       2 * kHalf},
  };
  for (const auto& one : kCases) {
    Exchange exchange;
    for (const auto& [header, data] : one.answers) exchange.Answer(header, data);
    EXPECT_EQ(exchange.Run(one.direction), one.status) << one.name;
    EXPECT_EQ(std::tuple(exchange.request.InTransferLength, exchange.request.OutTransferLength),
              std::tuple(one.in_length, one.out_length))
        << one.name;
  }
}

TEST(Command, AnOverflowTellsTheNeedAndAClosedWindowSendsNothing) {
  Exchange exchange;
  exchange.Answer({.opcode = kDataIn}, "abcdefgh");
  exchange.Answer({.opcode = kScsiResponse, .flags = 0x84, .residual = 100});
  EXPECT_EQ(exchange.Run(EFI_EXT_SCSI_DATA_DIRECTION_READ), EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ(exchange.request.InTransferLength, 108U);
  exchange.connection.CmdSN = 10;
  EXPECT_EQ(exchange.Run(EFI_EXT_SCSI_DATA_DIRECTION_READ), EFI_NOT_READY);
  EXPECT_EQ(exchange.target.sent.size(), 1U);
}

// Each allocation in turn fails: the exchange ends for want of memory, or as it does with enough.
TEST(Exchange, FailsOnlyForWantOfMemoryWhereverItRunsOut) {
  const auto sweep = [](void (*script)(Exchange&), EFI_STATUS (*run)(Exchange&)) {
    for (size_t nth = 1;; ++nth) {
      Exchange exchange;
      script(exchange);
      const FailingAllocation failure(nth);
      const EFI_STATUS status = run(exchange);
      EXPECT_EQ(status, failure.HasFailed() ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS) << nth;
      if (!failure.HasFailed()) return;
    }
  };
  sweep(
      [](Exchange& exchange) {
        exchange.account = AccountWith(kOneWayChap);
        exchange.AnswerLogin(0, "TargetPortalGroupTag=1 AuthMethod=CHAP ");
        exchange.AnswerLogin(0, "CHAP_A=5 CHAP_I=1 CHAP_C=0x0123 ");
        exchange.AnswerLogin(kLeavesSecurity, "");
        exchange.AnswerLogin(kContinuesOperational, kTerms.substr(0, 30));
        exchange.AnswerLogin(kLeavesOperational, kTerms.substr(30));
      },
      [](Exchange& exchange) { return exchange.LogIn(); });
  sweep(
      [](Exchange& exchange) {
        exchange.Answer({.opcode = kReadyToTransfer, .transfer_tag = 5, .offset = 0x10000, .residual = 0x10000});
        exchange.Answer({.opcode = kNopIn, .task_tag = kNoTag}, "ping");
        exchange.Answer({.opcode = kScsiResponse, .status = 2}, " \x40sen");
      },
      [](Exchange& exchange) { return exchange.Run(EFI_EXT_SCSI_DATA_DIRECTION_BIDIRECTIONAL, 32); });
}

}  // namespace
}  // namespace diskwire
