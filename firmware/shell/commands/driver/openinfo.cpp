// openinfo: shows who has opened the protocols of a handle.

#include "lib/services/protocol.h"
#include "shell/commands/driver/conventions.h"
#include "shell/handles/guid_names.h"
#include "shell/handles/names.h"

namespace shell::driver1 {
namespace {

TextView AttributesWord(UINT32 attributes) {
  switch (attributes) {
    case EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL: return u"HandProt ";
    case EFI_OPEN_PROTOCOL_GET_PROTOCOL: return u"GetProt  ";
    case EFI_OPEN_PROTOCOL_TEST_PROTOCOL: return u"TestProt ";
    case EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER: return u"Child    ";
    case EFI_OPEN_PROTOCOL_BY_DRIVER: return u"Driver   ";
    case EFI_OPEN_PROTOCOL_EXCLUSIVE: return u"Exclusive";
    case EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE: return u"DriverEx ";
    default: return u"Unknown  ";
  }
}

void ShowOpener(Invocation& call, const EFI_OPEN_PROTOCOL_INFORMATION_ENTRY& open) {
  const UINTN agent = NumberOf(open.AgentHandle);
  const UINTN controller = NumberOf(open.ControllerHandle);
  const CHAR16* name = agent != 0 ? HandleParsingDriverName(open.AgentHandle) : nullptr;
  if (controller != 0) {
    call.Print(msg::kOpenForController, agent, controller, open.OpenCount, AttributesWord(open.Attributes), name);
  } else {
    call.Print(msg::kOpenForItself, agent, open.OpenCount, AttributesWord(open.Attributes), name);
  }
}

Result<void> OpenInfoShowHandle(Invocation& call, EFI_HANDLE handle) {
  for (const EFI_GUID* protocol : TRY(ProtocolsOn(handle))) {
    ShellLibPrint(u"%H%s%N\r\n", TRY(HandleParsingGuidToName(*protocol)));
    for (const EFI_OPEN_PROTOCOL_INFORMATION_ENTRY& open : TRY(OpenersOf(handle, *protocol))) ShowOpener(call, open);
  }
  return {};
}

Result<void> OpenInfoCommandMain(Invocation& call) {
  EFI_HANDLE handle = TRY(HandleArgument(call, 0));
  call.Print(msg::kOpenedHandle, NumberOf(handle), handle);
  const Result<void> shown = OpenInfoShowHandle(call, handle);
  if (shown || shown.Status() == EFI_OUT_OF_RESOURCES) return shown;
  return call.Fail(SHELL_NOT_FOUND, msg::kNoSuchHandle, call.Argument(0));
}

}  // namespace

extern constexpr Command kOpenInfo = {
    .name = u"openinfo", .run = OpenInfoCommandMain, .help = msg::kOpeninfoHelp, .arguments = Exactly(1)};

}  // namespace shell::driver1
