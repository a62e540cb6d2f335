#include <gtest/gtest.h>

#include "tests/support/firmware.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  StartFirmware();
  return RUN_ALL_TESTS();
}
