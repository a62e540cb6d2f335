#include <poll.h>
#include <unistd.h>

#include <vector>

#include "board/core/core_test.h"
#include "board/core/machine.h"
#include "board/core/tables.h"

namespace board {
namespace {

using namespace std::chrono_literals;

constexpr UINT64 kSecond = 10'000'000;
constexpr EFI_GUID kGroup = "6f1d6a0e-3c55-4a7e-b1c2-0d9e8f7a6b5c"_guid;

class EventsTest : public CoreTest {
 protected:
  EFI_EVENT Logging(char name, EFI_TPL tpl, UINT32 type = 0, const EFI_GUID* group = nullptr) {
    return NewEvent(type | EVT_NOTIFY_SIGNAL, tpl, [=, this](EFI_EVENT) { log_ += name; }, group);
  }

  EFI_EVENT TimerIn(UINT64 time) {
    EFI_EVENT timer = NewEvent(EVT_TIMER);
    gBS->SetTimer(timer, TimerRelative, time);
    return timer;
  }

  std::string log_;
};

struct Idler final : Device {
  explicit Idler(std::function<void(Idle&)> function) : on_idle(std::move(function)) {}
  void PowerOn() override {}
  void OnIdle(Idle& idle) override { on_idle(idle); }

  std::function<void(Idle&)> on_idle;
};

TEST_F(EventsTest, NotificationsWaitForThePriorityAndRunHighestFirstAndOnce) {
  EFI_EVENT a = Logging('a', TPL_CALLBACK), b = Logging('b', TPL_CALLBACK), n = Logging('N', TPL_NOTIFY);
  EFI_EVENT closed = Logging('x', TPL_CALLBACK);
  gBS->RaiseTPL(TPL_NOTIFY);
  for (EFI_EVENT event : {b, closed, a, b, n}) gBS->SignalEvent(event);
  gBS->CloseEvent(closed);
  Logging('y', TPL_CALLBACK);  // Takes the closed event's slot.
  EXPECT_EQ(log_, "");
  gBS->RestoreTPL(TPL_CALLBACK);
  EXPECT_EQ(log_, "N");
  gBS->RestoreTPL(TPL_APPLICATION);
  gBS->SignalEvent(b);
  EXPECT_EQ(log_, "Nbab");
}

TEST_F(EventsTest, AGroupIsSignalledThroughAnyMemberOrItsConfigurationTable) {
  Logging('a', TPL_CALLBACK, 0, &kGroup);
  NewEvent(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, [](EFI_EVENT self) { gBS->CloseEvent(self); }, &kGroup);
  gBS->SignalEvent(NewEvent(0, 0, {}, &kGroup));
  EXPECT_EQ(log_, "a");

  const UINTN tables = gST->NumberOfTableEntries;
  const UINT32 checksum = gST->Hdr.CRC32;
  gBS->InstallConfigurationTable(&kGroup, &log_);
  gBS->InstallConfigurationTable(&kGroup, this);
  EXPECT_EQ(gST->NumberOfTableEntries, tables + 1);
  EXPECT_EQ(gST->ConfigurationTable[tables].VendorTable, this);
  EXPECT_NE(gST->Hdr.CRC32, checksum);
  EXPECT_EQ(gBS->InstallConfigurationTable(&kGroup, nullptr), EFI_SUCCESS);
  EXPECT_EQ(gBS->InstallConfigurationTable(&kGroup, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(gST->Hdr.CRC32, checksum);
  EXPECT_EQ(log_, "aaaa");
}

TEST_F(EventsTest, CheckEventAsksAWaitEventAndClears) {
  int asked = 0;
  EFI_EVENT event = NewEvent(EVT_NOTIFY_WAIT, TPL_NOTIFY, [&](EFI_EVENT self) {
    if (++asked == 2) gBS->SignalEvent(self);
  });
  for (const EFI_STATUS status : {EFI_NOT_READY, EFI_SUCCESS, EFI_NOT_READY}) EXPECT_EQ(gBS->CheckEvent(event), status);
  EXPECT_EQ(gBS->CheckEvent(Logging('a', TPL_NOTIFY)), EFI_INVALID_PARAMETER);
}

TEST_F(EventsTest, BusyChecksOfAPlainEventSeeItsSignalAndTheTimersThatFallDue) {
  EFI_EVENT flag = NewEvent(0);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(gBS->CheckEvent(flag), EFI_NOT_READY);
  gBS->SignalEvent(flag);
  EXPECT_EQ(gBS->CheckEvent(flag), EFI_SUCCESS);
  EXPECT_EQ(gBS->CheckEvent(flag), EFI_NOT_READY);

  // Checks that pass over the clock still let a timer fire soon after its deadline.
  EFI_EVENT timer = NewEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, [&](EFI_EVENT) { gBS->SignalEvent(flag); });
  gBS->SetTimer(timer, TimerRelative, kSecond / 1000);
  const Duration start = Now();
  while (gBS->CheckEvent(flag) == EFI_NOT_READY) ASSERT_LT(Now() - start, 1s);
  EXPECT_GE(Now() - start, 1ms);
}

TEST_F(EventsTest, TheFastClockVisitsEveryDeadlineInOrder) {
  gBS->SetTimer(Logging('p', TPL_CALLBACK, EVT_TIMER), TimerPeriodic, 100 * kSecond);
  gBS->SetTimer(Logging('o', TPL_CALLBACK, EVT_TIMER), TimerRelative, 250 * kSecond);
  EFI_EVENT cancelled = Logging('x', TPL_CALLBACK, EVT_TIMER);
  gBS->SetTimer(cancelled, TimerRelative, 50 * kSecond);
  gBS->SetTimer(cancelled, TimerCancel, 0);
  gBS->Stall(350'000'000);
  EXPECT_EQ(log_, "ppop");

  const EFI_EVENT events[] = {TimerIn(UINT64_MAX), TimerIn(100 * kSecond)};
  UINTN index = 0;
  EXPECT_EQ(gBS->WaitForEvent(2, events, &index), EFI_SUCCESS);
  EXPECT_EQ(index, 1u);

  for (EFI_EVENT timer = TimerIn(100 * kSecond); gBS->CheckEvent(timer) == EFI_NOT_READY;) continue;
  EXPECT_EQ(log_, "ppoppp");
}

TEST_F(EventsTest, ADeviceHoldsTheClockAndItsDescriptorEndsTheSleep) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  int sleeps = 0;
  AddDevice<Idler>([&](Idle& idle) {
    EXPECT_TRUE(idle.timed);
    idle.hold_clock = true;
    idle.Watch(ends[0], POLLIN);
    if (++sleeps == 1) idle.WakeAt(Now() + 2ms);
    if (sleeps == 2) EXPECT_EQ(write(ends[1], "k", 1), 1);
  });
  const EFI_EVENT events[] = {TimerIn(1000 * kSecond), NewEvent(EVT_NOTIFY_WAIT, TPL_NOTIFY, [&](EFI_EVENT self) {
                                if (sleeps == 2) gBS->SignalEvent(self);
                              })};
  const Duration skipped = SkippedTime();
  UINTN index = 0;
  EXPECT_EQ(gBS->WaitForEvent(2, events, &index), EFI_SUCCESS);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(SkippedTime(), skipped);
  for (const int end : ends) close(end);
}

TEST_F(EventsTest, MisuseIsReportedAndRefused) {
  EFI_EVENT event = NewEvent(0);
  UINTN index = 0;
  gBS->RaiseTPL(TPL_NOTIFY);
  gBS->RaiseTPL(TPL_CALLBACK);
  ExpectMisuse("RaiseTPL from task priority 16 to 8");
  EXPECT_EQ(gBS->WaitForEvent(1, &event, &index), EFI_UNSUPPORTED);
  ExpectMisuse("WaitForEvent at task priority 16");
  gBS->RestoreTPL(TPL_APPLICATION);

  gBS->SignalEvent(NewEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, [](EFI_EVENT) { gBS->RaiseTPL(TPL_NOTIFY); }));
  ExpectMisuse("returned at 16");

  gBS->CloseEvent(event);
  NewEvent(0);
  EXPECT_EQ(gBS->CloseEvent(event), EFI_INVALID_PARAMETER);
  ExpectMisuse("not an open event");
}

TEST_F(EventsTest, AHopelessWaitEndsTheProcess) {
  EFI_EVENT event = NewEvent(0);
  UINTN index = 0;
  EXPECT_EXIT(gBS->WaitForEvent(1, &event, &index), testing::ExitedWithCode(kExitCrash), "nothing can signal");
}

TEST_F(EventsTest, TheWatchdogResetsTheMachine) {
  int boots = 0;
  const auto boot = [&] {
    if (++boots == 1) gBS->SetWatchdogTimer(300, 0x77, 0, nullptr);
    gBS->Stall(301'000'000);
    return boots;
  };
  EXPECT_EXIT((PowerOff(), board::Run(boot)), testing::ExitedWithCode(2), "watchdog expired with code 0x77");
}

TEST(Crc32Test, GivesTheStandardCheckValue) {
  EXPECT_EQ(Crc32({reinterpret_cast<const uint8_t*>("123456789"), 9}), 0xCBF43926);
  // Many blocks of eight bytes, and a tail.
  std::vector<uint8_t> bytes;
  for (int round = 0; round < 4; ++round) {
    for (int byte = 0; byte < 256; ++byte) bytes.push_back(static_cast<uint8_t>(byte));
  }
  bytes.insert(bytes.end(), {'a', 'b', 'c'});
  EXPECT_EQ(Crc32(bytes), 0xC2FAA2A6);
}

}  // namespace
}  // namespace board
