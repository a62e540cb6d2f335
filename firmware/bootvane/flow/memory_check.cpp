#include "bootvane/flow/memory_check.h"

#include "bootvane/screen/progress_bar.h"
#include "bootvane/settings.h"
#include "bootvane/text/language.h"
#include "lib/base/debug.h"
#include "lib/base/number.h"
#include "lib/base/scope.h"
#include "lib/services/graphic_print.h"
#include "lib/services/platform.h"
#include "lib/services/protocol.h"

namespace bootvane {
namespace {

void ShowStatus(TextView format, const auto&... arguments) {
  constexpr size_t kMargin = 10;
  ConsoleGraphicPrint({kMargin, kMargin, std::nullopt, std::nullopt}, format, arguments...);
}

// What the user sees of the test.
class Display {
 public:
  Display() {
    if (PcdQuietBootScreen) {
      DebugMessage(DBGLVL_INFO, "Enter memory test.\n");
    } else {
      ShowStatus(u"%s", ModuleStringById(msg::kMemoryTestSkip));
    }
  }

  void Advance(UINT64 tested, UINT64 total) {
    if (PcdQuietBootScreen) return DebugMessage(DBGLVL_INFO, "Perform memory test (ESC to skip).\n");
    constexpr UINT64 kGranule = 16;
    const size_t percent = total < kGranule ? kComplete : tested * kComplete / kGranule / (total / kGranule);
    if (percent == percent_) return;
    ShowStatus(u"%d%s", percent, ModuleStringById(msg::kMemoryTestPercent));
    Ignore(DrawProgressBar(ModuleStringById(msg::kMemoryTestTitle), percent, percent_));
    percent_ = percent;
  }

  void Skip() const {
    if (PcdQuietBootScreen) return;
    Ignore(DrawProgressBar(ModuleStringById(msg::kMemoryTestTitle), kComplete, percent_));
    ShowStatus(u"100");
  }

  void Conclude(UINT64 total) const {
    if (PcdQuietBootScreen) return DebugMessage(DBGLVL_INFO, "%ld bytes of system memory tested OK\r\n", total);
    CHAR16 digits[sizeof "-9,223,372,036,854,775,808"];
    StrFromValue(digits, kValueCommas, static_cast<INT64>(total), 0);
    const String text = String::Join({digits, ModuleStringById(msg::kMemoryTestDone)}).ValueOr({});
    ShowStatus(u"%s", text);
    Ignore(DrawProgressBar(text, kComplete, percent_));
  }

 private:
  size_t percent_ = 0;
};

bool EscapeWasPressed() {
  EFI_INPUT_KEY key;
  return !PcdDeferredConIn && !EFI_ERROR(gST->ConIn->ReadKeyStroke(gST->ConIn, &key)) && key.ScanCode == SCAN_ESC;
}

// Gives the size of the memory. Where that needs initialising for ECC, the service decides how soon a test can end.
Result<UINT64> RunSteps(MEMORY_TEST_PROTOCOL& test, bool needs_initialization, Display& display) {
  const ScopeGuard finish([&test] { test.Finish(&test); });
  for (bool asks_to_abort = false;;) {
    UINT64 tested = 0;
    UINT64 total = 0;
    BOOLEAN found_error = false;
    const EFI_STATUS status = test.Step(&test, &tested, &total, &found_error, asks_to_abort);
    if (found_error != 0 && status == EFI_DEVICE_ERROR) {
      ShowStatus(u"%s", ModuleStringById(msg::kMemoryTestErrors));
      ASSERT_EFI_ERROR(status);
    }
    if (status != EFI_NOT_FOUND) TRY(status);
    display.Advance(tested, total);
    asks_to_abort |= EscapeWasPressed();
    if (asks_to_abort && !needs_initialization) {
      display.Skip();
      return total;
    }
    if (status == EFI_NOT_FOUND) return total;
  }
}

}  // namespace

void RunMemoryTest(MemoryTestLevel level) {
  auto* test = FindProtocol<MEMORY_TEST_PROTOCOL>();
  BOOLEAN needs_initialization = false;
  if (test == nullptr || test->Initialize(test, level, &needs_initialization) == EFI_NO_MEDIA) return;

  Display display;
  const Result<UINT64> total = RunSteps(*test, needs_initialization != 0, display);
  if (!total) return;
  display.Conclude(*total);
  if (PcdLibGetBoolean(PcdBootState) && !PcdLibSetBoolean(PcdBootState, false)) {
    DebugMessage(DBGLVL_ERROR, "Set PcdBootState to FALSE failed.\n");
  }
}

}  // namespace bootvane
