/*
 * Starts the firmware once for all the tests and turns each misuse report left at the end of a
 * test into a failure of that test. Leaks are checked last, after the tests and before the devices
 * go.
 */
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

#include "board/core/machine.h"
#include "board/core/report.h"
#include "tests/support/firmware.h"

namespace {

class MisuseListener : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo& /*test*/) override {
    for (const std::string& report : board::TakeMisuseReports()) ADD_FAILURE() << "misuse: " << report;
  }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The listener list takes ownership of the object.
  testing::UnitTest::GetInstance()->listeners().Append(new MisuseListener);
  StartFirmware();
  const int status = RUN_ALL_TESTS();
  // The leak check ends the process when it finds something, and buffered test output would be
  // lost.
  std::fflush(stdout);
  // While the power is on: afterwards all pool is free.
  __lsan_do_leak_check();
  board::RemoveDevices();
  return status;
}
