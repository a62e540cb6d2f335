#include <gtest/gtest.h>

#include <tuple>

#include "lib/base/scope.h"
#include "lib/services/event.h"
#include "lib/services/file.h"
#include "lib/services/helpers.h"
#include "lib/services/protocol.h"
#include "tests/support/leaks.h"

namespace {

struct Sample {
  static constexpr EFI_GUID kGuid = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"_guid;

  void Tick() { ++ticks; }

  int ticks = 0;
};

TEST(Event, NotifiesOnceThePriorityDropsAndNotAfterItsOwnerIsGone) {
  const LeakCheck leak_check;
  Sample sample;
  Event event = *Event::Calling<&Sample::Tick>(sample, TPL_CALLBACK, EVT_TIMER);
  {
    const RaisedTpl raised(TPL_CALLBACK);
    event.Signal();
    EXPECT_EQ(CurrentTplQuery(), TPL_CALLBACK);
    EXPECT_EQ(sample.ticks, 0);
  }
  EXPECT_EQ(sample.ticks, 1);
  ASSERT_TRUE(event.SetTimer(TimerPeriodic, Seconds(60)));
  event = *Event::Timeout(Seconds(300));
  const Event sooner = *Event::Timeout(Seconds(200));
  EXPECT_EQ(*WaitForAny({event.Get(), sooner.Get()}), 1);
  EXPECT_EQ(sample.ticks, 1);
}

// Only the one made for it never comes; one made to be reused has passed until it is set.
TEST(Deadline, ComesOnceItsMomentIsSetAndStaysPassed) {
  const LeakCheck leak_check;
  const Deadline never = Deadline::Never();
  const Deadline soon = *Deadline::After(Seconds(1));
  Deadline reused = *Deadline::Reusable();
  const auto passed = [&] { return std::tuple(never.HasPassed(), soon.HasPassed(), reused.HasPassed()); };
  EXPECT_EQ(passed(), std::tuple(false, false, true));
  ASSERT_TRUE(reused.Restart(Seconds(2)));
  Stall(Seconds(1));
  EXPECT_EQ(passed(), std::tuple(false, true, false));
  Stall(Seconds(3600));
  EXPECT_EQ(passed(), std::tuple(false, true, true));
  ASSERT_TRUE(reused.Restart(Seconds(2)));
  EXPECT_FALSE(reused.HasPassed());
}

// Otherwise a wait that it bounds would go on for as long as nothing else ends it.
TEST(Deadline, HasPassedWhenItsTimerRefusesToBeSet) {
  const LeakCheck leak_check;
  static decltype(gBS->SetTimer) served;
  served = gBS->SetTimer;
  const ScopeGuard restore([] { gBS->SetTimer = served; });
  Deadline deadline = *Deadline::After(Seconds(60));
  gBS->SetTimer = [](EFI_EVENT event, EFI_TIMER_DELAY type, UINT64 time)
                      EFIAPI { return type == TimerCancel ? served(event, type, time) : EFI_DEVICE_ERROR; };
  EXPECT_EQ(deadline.Restart(Seconds(60)).Status(), EFI_DEVICE_ERROR);
  EXPECT_TRUE(deadline.HasPassed());
  EXPECT_EQ(Deadline::After(Seconds(60)).Status(), EFI_DEVICE_ERROR);
}

TEST(Protocol, IsClosedAndUninstalledWithItsOwners) {
  const LeakCheck leak_check;
  Sample sample;
  {
    const InstalledProtocol agent = *InstallProtocol(nullptr, sample);
    const InstalledProtocol device = *InstallProtocol(nullptr, sample);
    EXPECT_EQ(HandlesWith(Sample::kGuid)->size(), 2);
    const auto open = [&] {
      return OpenProtocol<Sample>(device.Handle(), agent.Handle(), device.Handle(), EFI_OPEN_PROTOCOL_BY_DRIVER);
    };
    Opened<Sample> opened = *open();
    EXPECT_EQ(opened.Get(), &sample);
    // A second attempt fails, and must not close what the first one holds.
    EXPECT_EQ(open().Status(), EFI_ALREADY_STARTED);
    EXPECT_EQ(OpenersOf(device.Handle(), Sample::kGuid)->size(), 1);
    opened = {};
    EXPECT_TRUE(OpenersOf(device.Handle(), Sample::kGuid)->empty());
  }
  EXPECT_TRUE(HandlesWith(Sample::kGuid)->empty());
}

TEST(FileInfo, RefusesARecordWhoseNameIsCutShort) {
  const FileInfo whole = *FileInfo::Create(u"old")->WithName(u"ab");
  ASSERT_EQ(whole->Size, SIZE_OF_EFI_FILE_INFO + 6);
  for (size_t size = 0; size <= whole->Size; ++size) {
    EXPECT_EQ(FileInfo::Parse(*Bytes::Copy(BytesAt(whole.Get(), size))).Ok(), size == whole->Size) << size;
  }
}

}  // namespace
