#include "shell/core/startup/parameters.h"

#include "lib/services/protocol.h"
#include "shell/core/state/core_state.h"
#include "shell/core/streams/shell_files.h"

namespace shell {

Result<void> RootParameters::ShellParamsCreateRootInstance(TextView startup_line) {
  // A line that does not split is reported with the options, once there is a way to print.
  words_ = ShellParamsSplitCommandLine(startup_line).ValueOr({});
  OldShellParameters = FindProtocol<EFI_SHELL_PARAMETERS_PROTOCOL>(gImageHandle);
  if (OldShellParameters != nullptr) {
    instance_ = *OldShellParameters;
    TRY(gBS->ReinstallProtocolInterface(gImageHandle, &instance_.kGuid, OldShellParameters, &instance_));
  } else {
    instance_ = {.StdIn = ShellStdInFile(), .StdOut = ShellStdOutFile(), .StdErr = ShellStdErrFile()};
    TRY(InstallProtocol(gImageHandle, instance_)).Release();
  }
  instance_.Argv = words_.Argv();
  instance_.Argc = words_.Argc();
  gShellInfoObject.NewShellParametersProtocol = &instance_;
  gShellInfoObject.RootShellInstance = OldShellParameters == nullptr;
  return {};
}

RootParameters::~RootParameters() {
  if (std::exchange(gShellInfoObject.NewShellParametersProtocol, nullptr) == nullptr) return;
  if (OldShellParameters != nullptr) {
    gBS->ReinstallProtocolInterface(gImageHandle, &instance_.kGuid, &instance_, OldShellParameters);
  } else {
    gBS->UninstallProtocolInterface(gImageHandle, &instance_.kGuid, &instance_);
  }
}

}  // namespace shell
