#include "board/core/faults.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "board/core/account.h"
#include "board/core/hex.h"
#include "board/core/images.h"
#include "board/core/machine.h"
#include "board/core/sanitizer.h"
#include "board/core/uart.h"

// For a debugger to stop at: see tools/board.gdb.
extern "C" [[gnu::noinline]] void OrvixFault() { asm volatile(""); }

namespace board {
namespace {

struct Fault {
  int signal;
  const char* name;
  struct sigaction previous_action;
};

Fault faults[] = {{SIGSEGV, "bad memory access", {}},
                  {SIGBUS, "bad memory access", {}},
                  {SIGILL, "illegal instruction", {}},
                  {SIGFPE, "division error", {}},
                  {SIGTRAP, "breakpoint", {}}};

// An image that overflows its stack leaves no room there for the report.
alignas(16) char handler_stack[256 << 10];

std::string DescribeFault(const Fault& fault, const siginfo_t& details, const mcontext_t& processor) {
  const auto* instruction = reinterpret_cast<const void*>(processor.gregs[REG_RIP]);
  std::string report = std::string("fault: ") + fault.name;
  if (fault.signal == SIGSEGV || fault.signal == SIGBUS) report += " to " + Hex(details.si_addr);
  if (&AccountAt(instruction) != &BoardAccount()) return report + " at " + DescribeAddress(instruction);
  return report + " at " + Hex(instruction) + ", outside the images, while " + RunningImageName() + " runs";
}

void OnFault(int signal, siginfo_t* details, void* context) {
  mcontext_t& processor = static_cast<ucontext_t*>(context)->uc_mcontext;
  if (signal == SIGSEGV && EmulateUartStore(reinterpret_cast<uintptr_t>(details->si_addr), processor)) return;

  OrvixFault();
  const Fault& fault = *std::ranges::find(faults, signal, &Fault::signal);
  const std::string report = DescribeFault(fault, *details, processor);
  // The sanitizer's or the fuzzer's handler adds a stack trace, and keeps the input.
  if (kSanitized && (fault.previous_action.sa_flags & SA_SIGINFO) != 0) {
    PowerDevicesOff();
    std::fprintf(stderr, "board: %s\n", report.c_str());
    fault.previous_action.sa_sigaction(signal, details, context);
  }
  Crash(report);
}

}  // namespace

void CatchFaults() {
  static bool installed = false;
  if (std::exchange(installed, true)) return;

  stack_t stack{};
  sigaltstack(nullptr, &stack);
  if ((stack.ss_flags & SS_DISABLE) != 0) {
    stack = {.ss_sp = handler_stack, .ss_flags = 0, .ss_size = sizeof(handler_stack)};
    sigaltstack(&stack, nullptr);
  }

  struct sigaction action{};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  for (Fault& fault : faults) sigaction(fault.signal, &action, &fault.previous_action);
}

}  // namespace board
