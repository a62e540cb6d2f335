#include "lib/shell/binding.h"

#include <algorithm>
#include <iterator>

#include "lib/base/debug.h"
#include "lib/services/protocol.h"

namespace {

constinit bool gBreakSeen = false;

template <typename Protocol>
Protocol* OpenOnImage() {
  void* interface = nullptr;
  const EFI_STATUS status = gBS->OpenProtocol(gImageHandle, &Protocol::kGuid, &interface, gImageHandle, nullptr,
                                              EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  return EFI_ERROR(status) ? nullptr : static_cast<Protocol*>(interface);
}

template <typename Protocol>
void CloseOnImage(Protocol*& interface) {
  if (std::exchange(interface, nullptr) == nullptr) return;
  gBS->CloseProtocol(gImageHandle, &Protocol::kGuid, gImageHandle, nullptr);
}

Result<void> ShellLibBindProtocols() {
  gShellLibProtocol = OpenOnImage<EFI_SHELL_PROTOCOL>();
  if (gShellLibProtocol == nullptr) gShellLibProtocol = FindProtocol<EFI_SHELL_PROTOCOL>();
  gShellLibParameters = OpenOnImage<EFI_SHELL_PARAMETERS_PROTOCOL>();
  if (gShellLibProtocol != nullptr && gShellLibParameters != nullptr) return {};

  DebugMessage(DBGLVL_ERROR, "Status: 0x%08x\r\n", EFI_NOT_FOUND);
  ShellLibDestructor();
  return Error(EFI_NOT_FOUND);
}

std::optional<TextView> TextIfAny(const CHAR16* text) {
  if (text == nullptr) return std::nullopt;
  return text;
}

}  // namespace

Result<void> ShellLibInitialize() {
  ShellLibDestructor();
  return ShellLibBindProtocols();
}

void ShellLibDestructor() {
  CloseOnImage(gShellLibProtocol);
  CloseOnImage(gShellLibParameters);
}

bool ShellLibIsBreakRequested() {
  if (gShellLibProtocol == nullptr || gBS->CheckEvent(gShellLibProtocol->ExecutionBreak) != EFI_SUCCESS) return false;
  gBreakSeen = true;
  return true;
}

Result<void> CheckBreak() {
  if (ShellLibIsBreakRequested() || gBreakSeen) return Error(EFI_ABORTED);
  return {};
}

BreakScope::BreakScope() : outer_break_(std::exchange(gBreakSeen, false)) {}

BreakScope::~BreakScope() { gBreakSeen = outer_break_; }

std::optional<TextView> ShellLibGetEnv(TextView name) {
  const Terminated terminated(name);
  if (gShellLibProtocol == nullptr || !terminated.CStr()) return std::nullopt;
  return TextIfAny(gShellLibProtocol->GetEnv(*terminated.CStr()));
}

std::optional<TextView> ShellLibGetCurDir(TextView mapping) {
  const Terminated terminated(mapping);
  if (gShellLibProtocol == nullptr || !terminated.CStr()) return std::nullopt;
  return TextIfAny(gShellLibProtocol->GetCurDir(mapping.empty() ? nullptr : *terminated.CStr()));
}

Result<void> ShellLibSetEnv(TextView name, TextView value, bool is_volatile) {
  if (gShellLibProtocol == nullptr) return Error(EFI_UNSUPPORTED);
  // Both in one block, each with its terminator; most are short enough for the stack.
  CHAR16 short_texts[64];
  String long_texts;
  CHAR16* both = short_texts;
  if (name.size() + value.size() + 2 > std::size(short_texts)) {
    long_texts = TRY(String::Join({name, TextView(u"\0", 1), value}));
    both = long_texts.data();
  } else {
    std::ranges::copy(name, both);
    both[name.size()] = 0;
    std::ranges::copy(value, both + name.size() + 1);
    both[name.size() + 1 + value.size()] = 0;
  }
  return gShellLibProtocol->SetEnv(both, both + name.size() + 1, is_volatile);
}

Result<void> ShellLibSetEnvTerminated(const CHAR16* name, const CHAR16* value, bool is_volatile) {
  if (gShellLibProtocol == nullptr) return Error(EFI_UNSUPPORTED);
  return gShellLibProtocol->SetEnv(name, value, is_volatile);
}

void ShellLibSetPageBreak(bool is_on) {
  if (gShellLibProtocol == nullptr) return;
  if (is_on) {
    gShellLibProtocol->EnablePageBreak();
  } else {
    gShellLibProtocol->DisablePageBreak();
  }
}

bool IsScriptRunning() { return gShellLibProtocol != nullptr && gShellLibProtocol->BatchIsActive() != 0; }
