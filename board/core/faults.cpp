#include "board/core/faults.h"

#include <dlfcn.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "board/core/account.h"
#include "board/core/hex.h"
#include "board/core/images.h"
#include "board/core/machine.h"
#include "board/core/sanitizer.h"
#include "board/core/uart.h"
#include "lib/base/tables.h"

// For a debugger to stop at: see tools/board.gdb.
extern "C" [[gnu::noinline]] void OrvixFault() { asm volatile(""); }

namespace board {
namespace {

struct Fault {
  int signal;
  const char* name;
  struct sigaction previous_action;
};

Fault gFaults[] = {{SIGSEGV, "bad memory access", {}},
                   {SIGBUS, "bad memory access", {}},
                   {SIGILL, "illegal instruction", {}},
                   {SIGFPE, "division error", {}},
                   {SIGTRAP, "breakpoint", {}}};

// An image that overflows its stack leaves no room there for the report.
alignas(16) char handler_stack[256 << 10];

// The instructions that only the firmware's own privilege level may execute, by their opcode after any prefixes; a
// second byte of 0 means any.
struct Privileged {
  UINT8 opcode;
  UINT8 second;  // after 0x0F
  const char* name;
};

constexpr Privileged kPrivileged[] = {
    {0xF4, 0, "hlt"},
    {0xE4, 0, "in"},
    {0xE5, 0, "in"},
    {0xEC, 0, "in"},
    {0xED, 0, "in"},
    {0xE6, 0, "out"},
    {0xE7, 0, "out"},
    {0xEE, 0, "out"},
    {0xEF, 0, "out"},
    {0x6C, 0, "ins"},
    {0x6D, 0, "ins"},
    {0x6E, 0, "outs"},
    {0x6F, 0, "outs"},
    {0xFA, 0, "cli"},
    {0xFB, 0, "sti"},
    {0x0F, 0x01, "lgdt, lidt or their kind"},
    {0x0F, 0x06, "clts"},
    {0x0F, 0x08, "invd"},
    {0x0F, 0x09, "wbinvd"},
    {0x0F, 0x20, "mov from a control register"},
    {0x0F, 0x22, "mov to a control register"},
    {0x0F, 0x21, "mov from a debug register"},
    {0x0F, 0x23, "mov to a debug register"},
    {0x0F, 0x30, "wrmsr"},
    {0x0F, 0x32, "rdmsr"},
};

// The services of the system table's two tables, in the order of their slots after the header.
// clang-format off
constexpr const char* kBootServices[] = {
    "RaiseTPL", "RestoreTPL", "AllocatePages", "FreePages", "GetMemoryMap", "AllocatePool", "FreePool", "CreateEvent",
    "SetTimer", "WaitForEvent", "SignalEvent", "CloseEvent", "CheckEvent", "InstallProtocolInterface",
    "ReinstallProtocolInterface", "UninstallProtocolInterface", "HandleProtocol", "", "RegisterProtocolNotify",
    "LocateHandle", "LocateDevicePath", "InstallConfigurationTable", "LoadImage", "StartImage", "Exit", "UnloadImage",
    "ExitBootServices", "GetNextMonotonicCount", "Stall", "SetWatchdogTimer", "ConnectController",
    "DisconnectController", "OpenProtocol", "CloseProtocol", "OpenProtocolInformation", "ProtocolsPerHandle",
    "LocateHandleBuffer", "LocateProtocol", "InstallMultipleProtocolInterfaces", "UninstallMultipleProtocolInterfaces",
    "CalculateCrc32", "CopyMem", "SetMem", "CreateEventEx"};
constexpr const char* kRuntimeServices[] = {
    "GetTime", "SetTime", "GetWakeupTime", "SetWakeupTime", "SetVirtualAddressMap", "ConvertPointer", "GetVariable",
    "GetNextVariableName", "SetVariable", "GetNextHighMonotonicCount", "ResetSystem", "UpdateCapsule",
    "QueryCapsuleCapabilities", "QueryVariableInfo"};
// clang-format on
static_assert(sizeof(EFI_BOOT_SERVICES) == sizeof(EFI_TABLE_HEADER) + sizeof(void*) * std::size(kBootServices));
static_assert(sizeof(EFI_RUNTIME_SERVICES) == sizeof(EFI_TABLE_HEADER) + sizeof(void*) * std::size(kRuntimeServices));

template <typename Table, size_t kSlots>
const char* NameInTable(const Table* table, const char* const (&names)[kSlots], const void* function) {
  if (table == nullptr || function == nullptr) return nullptr;
  void* slots[kSlots];
  std::memcpy(slots, reinterpret_cast<const uint8_t*>(table) + sizeof(EFI_TABLE_HEADER), sizeof(slots));
  const auto found = std::ranges::find(slots, function);
  return found != std::end(slots) ? names[found - slots] : nullptr;
}

// The name of the board's service that starts at `function`.
std::string ServiceName(const void* function) {
  const char* name = NameInTable(gBS, kBootServices, function);
  if (name == nullptr) name = NameInTable(gRT, kRuntimeServices, function);
  return name != nullptr ? name : "a protocol function of the board";
}

constexpr bool IsPrefix(UINT8 byte) {
  return byte == 0x66 || byte == 0x67 || byte == 0xF2 || byte == 0xF3 || byte == 0x2E || byte == 0x36 || byte == 0x3E ||
         byte == 0x26 || byte == 0x64 || byte == 0x65 || (byte & 0xF0) == 0x40;
}

// The processor refuses such an instruction with a general protection fault, which the kernel passes on as SIGSEGV
// from itself, without an address. The instruction lies in an image, so its bytes can be read.
const char* PrivilegedInstructionAt(const UINT8* instruction) {
  size_t at = 0;
  while (at < 4 && IsPrefix(instruction[at])) ++at;
  for (const Privileged& row : kPrivileged) {
    if (instruction[at] == row.opcode && (row.opcode != 0x0F || instruction[at + 1] == row.second)) return row.name;
  }
  return nullptr;
}

std::string DescribeFault(const Fault& fault, const siginfo_t& details, const mcontext_t& processor) {
  const auto* instruction = reinterpret_cast<const void*>(processor.gregs[REG_RIP]);
  const bool is_in_image = &AccountAt(instruction) != &BoardAccount();
  std::string report = "fault: ";
  if (fault.signal == SIGSEGV && details.si_code == SI_KERNEL) {
    const char* privileged = is_in_image ? PrivilegedInstructionAt(static_cast<const UINT8*>(instruction)) : nullptr;
    report += privileged != nullptr
                  ? std::string("privileged instruction (") + privileged + ")"
                  : "general protection: a privileged instruction or an address that is not canonical";
  } else {
    report += fault.name;
    if (fault.signal == SIGSEGV || fault.signal == SIGBUS) report += " to " + Hex(details.si_addr);
  }
  if (is_in_image) return report + " at " + DescribeAddress(instruction);
  // In the board's code most likely the program handed a service an address where nothing is. The unwinder starts by
  // reading the instruction, which a jump to where no program lies has not got.
  Dl_info program{};
  const ServiceCall call = dladdr(instruction, &program) != 0 ? InnermostServiceCall() : ServiceCall{};
  if (call.return_address != nullptr) {
    return report + " in " + ServiceName(call.service) + ", called from " + DescribeAddress(call.return_address);
  }
  return report + " at " + Hex(instruction) + ", outside the images, while " + RunningImageName() + " runs";
}

void OnFault(int signal, siginfo_t* details, void* context) {
  mcontext_t& processor = static_cast<ucontext_t*>(context)->uc_mcontext;
  if (signal == SIGSEGV && EmulateUartStore(reinterpret_cast<uintptr_t>(details->si_addr), processor)) return;

  // Describing a fault looks at the stack that the image may have broken.
  static bool reporting = false;
  if (std::exchange(reporting, true)) Crash("fault: another fault while a fault was being described");
  OrvixFault();
  const Fault& fault = *std::ranges::find(gFaults, signal, &Fault::signal);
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
  for (Fault& fault : gFaults) sigaction(fault.signal, &action, &fault.previous_action);
}

}  // namespace board
