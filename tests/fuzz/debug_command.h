// Runs a command of the debug set on the board's core, with no shell around it.
#pragma once

#include <cstdlib>
#include <vector>

#include "board/core/machine.h"
#include "board/hii/database.h"
#include "board/hii/routing.h"
#include "lib/hii/protocols.h"
#include "lib/shell/command.h"
#include "shell/commands/debug/messages.h"
#include "tests/support/fake_shell.h"
#include "tests/support/firmware.h"

// Gives the command's output. Whatever it keeps of the pool ends the program.
inline std::u16string RunDebugCommand(const Command& command, std::vector<std::u16string> words) {
  board::AddDevice<board::HiiDatabase>();
  board::AddDevice<board::HiiConfigRouting>();
  EFI_HII_HANDLE strings = nullptr;
  const CommandSet set = {.package_list = "7d1f0c52-93b6-4a0e-8c47-5be2a6d9f310"_guid,
                          .packages = &shell::debug1::msg::kPackages,
                          .strings = &strings};
  if (!HiiServicesConstructor() || !InstallCommandStrings(set)) std::abort();

  FakeShell shell;
  std::vector<CHAR16*> arguments;
  for (std::u16string& word : words) arguments.push_back(word.data());
  shell.parameters.Argv = arguments.data();
  shell.parameters.Argc = arguments.size();
  const size_t blocks = FirmwareUsage().pool_blocks;
  RunDynamicCommand(set, command, shell.parameters, shell.protocol);
  if (FirmwareUsage().pool_blocks > blocks) std::abort();
  return shell.output;
}
