#include "tests/support/firmware.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFirmware();
  return 0;
}
