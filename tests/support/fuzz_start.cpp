#include <sanitizer/lsan_interface.h>

#include <cstdio>
#include <cstdlib>

#include "board/core/machine.h"
#include "board/core/report.h"
#include "tests/support/firmware.h"

namespace {

// Misuse of a service is a finding, and the fuzzer keeps its input.
void AbortOnMisuse(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  if (text.starts_with("board: misuse")) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  board::SetDebugLogSink(AbortOnMisuse);
  StartFirmware();
  std::atexit([] {
    __lsan_do_leak_check();
    board::RemoveDevices();
  });
  return 0;
}
