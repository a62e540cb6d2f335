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

// The HII services and the commands' strings, installed at the first call. They serve every later run, since
// installing them costs more than most runs do.
inline const CommandSet& DebugCommandSet() {
  static EFI_HII_HANDLE strings = nullptr;
  static const CommandSet set = {.package_list = "7d1f0c52-93b6-4a0e-8c47-5be2a6d9f310"_guid,
                                 .packages = &shell::debug1::msg::kPackages,
                                 .strings = &strings};
  [[maybe_unused]] static const bool is_installed = [] {
    board::AddDevice<board::HiiDatabase>();
    board::AddDevice<board::HiiConfigRouting>();
    if (!HiiServicesConstructor() || !InstallCommandStrings(set)) std::abort();
    return true;
  }();
  return set;
}

// Gives the command's output. Whatever it keeps of the pool ends the program.
inline std::u16string RunDebugCommand(const Command& command, std::vector<std::u16string> words) {
  const CommandSet& set = DebugCommandSet();
  FakeShell shell;
  std::vector<CHAR16*> arguments;
  arguments.reserve(words.size());
  for (std::u16string& word : words) arguments.push_back(word.data());
  shell.parameters.Argv = arguments.data();
  shell.parameters.Argc = arguments.size();
  const size_t blocks = FirmwareUsage().pool_blocks;
  RunDynamicCommand(set, command, shell.parameters, shell.protocol);
  if (FirmwareUsage().pool_blocks > blocks) std::abort();
  return shell.output;
}
