// Checks that code gives back the pool, pages and events that it takes, also when memory runs out.
#pragma once

#include <gtest/gtest.h>

#include "lib/base/result.h"
#include "tests/support/firmware.h"

// Fails the test unless just as much is held at the end of the scope as at its start.
class LeakCheck {
 public:
  LeakCheck() = default;
  LeakCheck(const LeakCheck&) = delete;
  LeakCheck& operator=(const LeakCheck&) = delete;
  ~LeakCheck() {
    const board::Usage now = FirmwareUsage();
    EXPECT_EQ(now.pool_blocks, before_.pool_blocks) << "pool was leaked";
    EXPECT_EQ(now.pages, before_.pages) << "pages were leaked";
    EXPECT_EQ(now.events, before_.events) << "events were leaked";
  }

 private:
  board::Usage before_ = FirmwareUsage();
};

// Runs `operation`, which returns a Result, with its first allocation failing, then its second, and so on. Each such
// run must end in EFI_OUT_OF_RESOURCES, the last one must succeed, and none may leak.
template <typename Operation>
void ExpectCleanFailureOfEachAllocation(Operation operation) {
  for (size_t nth = 1; !testing::Test::HasFailure(); ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth) + " fails");
    const LeakCheck leak_check;
    const FailingAllocation failure(nth);
    const EFI_STATUS status = operation().Status();
    EXPECT_EQ(status, failure.HasFailed() ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS);
    if (!failure.HasFailed()) return;
  }
}
