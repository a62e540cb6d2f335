// What the tests of the core have in common: a machine that has just been powered on.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <list>

#include "board/core/report.h"
#include "lib/base/tables.h"
#include "tests/support/firmware.h"

namespace board {

class CoreTest : public testing::Test {
 protected:
  CoreTest() { RestartFirmware(); }
  // This body runs before functions_ is destroyed, so the callbacks that events point to outlive
  // the restart.
  ~CoreTest() override { RestartFirmware(); }

  static void ExpectMisuse(const std::string& text) {
    // ElementsAre with one matcher also fails when there is a second report.
    EXPECT_THAT(TakeMisuseReports(), testing::ElementsAre(testing::HasSubstr(text)));
  }

  EFI_EVENT NewEvent(UINT32 type, EFI_TPL tpl = 0, std::function<void(EFI_EVENT)> notify = {},
                     const EFI_GUID* group = nullptr) {
    // It captures nothing, so it converts to a plain function pointer; the std::function to run
    // arrives as the event's context.
    const auto call = [](EFI_EVENT event, void* context) EFIAPI { (*static_cast<decltype(notify)*>(context))(event); };
    EFI_EVENT event = nullptr;
    // A list never moves its elements, so the contexts of earlier events stay valid as more are
    // added.
    EXPECT_EQ(gBS->CreateEventEx(type, tpl, call, &functions_.emplace_back(std::move(notify)), group, &event),
              EFI_SUCCESS);
    return event;
  }

  static EFI_HANDLE Install(const EFI_GUID& protocol, const void* interface = nullptr, EFI_HANDLE handle = nullptr) {
    EXPECT_EQ(gBS->InstallProtocolInterface(&handle, &protocol, {}, const_cast<void*>(interface)), EFI_SUCCESS);
    return handle;
  }

 private:
  std::list<std::function<void(EFI_EVENT)>> functions_;
};

}  // namespace board
