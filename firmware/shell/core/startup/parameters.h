// The shell's own instance of the shell parameters protocol, through which commands get their words and streams.
#pragma once

#include "shell/core/line/arguments.h"

namespace shell {

// Stands on the shell's image handle while it lives, in place of the instance that a parent shell put there.
class RootParameters {
 public:
  RootParameters() = default;
  RootParameters(const RootParameters&) = delete;
  ~RootParameters();

  // Between commands the instance holds the words of the shell's own line. Its streams are the parent's, or else the
  // console's. Sets NewShellParametersProtocol and RootShellInstance.
  Result<void> ShellParamsCreateRootInstance(TextView startup_line);

 private:
  EFI_SHELL_PARAMETERS_PROTOCOL instance_ = {};
  ArgumentVector words_;
  EFI_SHELL_PARAMETERS_PROTOCOL* OldShellParameters = nullptr;
};

}  // namespace shell
