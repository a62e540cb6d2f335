#include "lib/base/debug.h"

#include "lib/arch/processor.h"
#include "lib/base/debug_port.h"

namespace {

constexpr UINT8 kTrapAfterAssertion = 0x10;
constexpr UINT8 kLoopAfterAssertion = 0x20;

void Report(AsciiView format, FormatArguments arguments) {
  CHAR8 message[kLongestDebugMessage + 1];
  DebugSerialWrite({message, AsciiStrFormatV(message, format, arguments)});
}

}  // namespace

Result<void> DebugOutputConstructor() { return DebugSerialInit(); }

void DebugMessageV(UINT32 level, AsciiView format, FormatArguments arguments) {
  if ((level & GetDebugLevelMask()) != 0) Report(format, arguments);
}

void AssertionFailed(const CHAR8* file_name, UINTN line_number, const CHAR8* description) {
  const FormatArgument arguments[] = {gModuleName, file_name, line_number, description};
  Report("ASSERT [%a] %a(%d): %a\n", arguments);
  if constexpr ((PcdDebugSwitches & kTrapAfterAssertion) != 0) {
    TrapToDebugger();
  } else if constexpr ((PcdDebugSwitches & kLoopAfterAssertion) != 0) {
    LoopForever();
  }
}

void StatusAssertionFailed(const CHAR8* file_name, UINTN line_number, EFI_STATUS status) {
  DebugMessage(DBGLVL_ERROR, "\nASSERT_EFI_ERROR (Status = %r)\n", status);
  AssertionFailed(file_name, line_number, "!EFI_ERROR (Status)");
}
