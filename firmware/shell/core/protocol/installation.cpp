#include "shell/core/protocol/installation.h"

#include "lib/base/scope.h"
#include "lib/services/event.h"
#include "lib/services/protocol.h"
#include "shell/core/protocol/members.h"

namespace shell {
namespace {

struct OLD_SHELL_INSTANCE_RECORD {
  EFI_HANDLE Handle;
  EFI_SHELL_PROTOCOL* Interface;
};

struct Installation {
  Event execution_break;
  // The first shell has an instance on its own image; a nested one stands in for all that it finds.
  InstalledProtocol own;
  Vector<OLD_SHELL_INSTANCE_RECORD> OldShellList;
};

constinit Installation gInstallation;

Result<void> ReplaceInstance(EFI_HANDLE handle) {
  auto* old = TRY(HandleProtocol<EFI_SHELL_PROTOCOL>(handle));
  TRY(gInstallation.OldShellList.Reserve(gInstallation.OldShellList.size() + 1));
  TRY(gBS->ReinstallProtocolInterface(handle, &EFI_SHELL_PROTOCOL_GUID, old, &gShellProtocolInstance));
  return gInstallation.OldShellList.Append({handle, old});
}

}  // namespace

Result<EFI_SHELL_PROTOCOL*> ShellProtocolInstallInstance() {
  ScopeGuard undo([] { ShellProtocolRemoveInstance(); });
  gInstallation.execution_break = TRY(Event::Create());
  gShellProtocolInstance.ExecutionBreak = gInstallation.execution_break.Get();

  const Vector<EFI_HANDLE> handles = TRY(HandlesWith(EFI_SHELL_PROTOCOL_GUID));
  if (handles.empty()) gInstallation.own = TRY(InstallProtocol(gImageHandle, gShellProtocolInstance));
  // A handle that refuses is passed over, unless it is the last.
  Result<void> replaced;
  for (EFI_HANDLE handle : handles) replaced = ReplaceInstance(handle);
  TRY(replaced);

  undo.Dismiss();
  return &gShellProtocolInstance;
}

void ShellProtocolRemoveInstance() {
  ShellStopMonitors();
  for (const OLD_SHELL_INSTANCE_RECORD& old : gInstallation.OldShellList) {
    gBS->ReinstallProtocolInterface(old.Handle, &EFI_SHELL_PROTOCOL_GUID, &gShellProtocolInstance, old.Interface);
  }
  gShellProtocolInstance.ExecutionBreak = nullptr;
  gInstallation = {};
}

}  // namespace shell
