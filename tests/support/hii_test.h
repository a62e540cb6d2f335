// A fixture with the board's HII services beneath lib/hii. Its users link board_hii.
#pragma once

#include <gmock/gmock.h>

#include "board/core/machine.h"
#include "board/core/variables.h"
#include "board/hii/database.h"
#include "board/hii/routing.h"
#include "lib/hii/packages.h"
#include "lib/hii/protocols.h"
#include "tests/support/leaks.h"

class HiiTest : public testing::Test {
 protected:
  HiiTest() {
    board::AddDevice<board::Variables>();
    board::AddDevice<board::HiiDatabase>();
    board::AddDevice<board::HiiConfigRouting>();
    EXPECT_TRUE(HiiServicesConstructor());
  }
  ~HiiTest() override { RestartFirmware(); }
};
