#include <sanitizer/lsan_interface.h>

#include <cstdio>
#include <cstdlib>

#include "board/core/machine.h"
#include "board/core/report.h"
#include "tests/support/firmware.h"

namespace {

// Debug messages would only slow the search. A report is a finding, and the fuzzer keeps its input.
void AbortOnReport(std::string_view text) {
  if (!text.starts_with("board: misuse") && !text.contains("ASSERT [")) return;
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  board::SetDebugLogSink(AbortOnReport);
  StartFirmware();
  std::atexit([] {
    __lsan_do_leak_check();
    board::RemoveDevices();
  });
  return 0;
}
