// What all parts of the shell core share. A nested shell is another image, with a record of its own.
#pragma once

#include "lib/base/string.h"
#include "lib/base/vector.h"
#include "lib/device_path/device_path.h"
#include "shell/core/state/build_settings.h"
#include "uefi/hii.h"
#include "uefi/shell.h"

namespace shell {

struct CONSOLE_LOGGER_RECORD;

enum class StartupOption : UINT32 {
  kStartup = 0x001,
  kNoStartup = 0x002,
  kNoConsoleOut = 0x004,
  kNoConsoleIn = 0x008,
  kNoInterrupt = 0x010,
  kNoMap = 0x020,
  kNoVersion = 0x040,
  kDelay = 0x080,
  kExit = 0x100,
  kNoNest = 0x200,
};

struct StartupSettings {
  bool Has(StartupOption option) const { return (OptionBits & static_cast<UINT32>(option)) != 0; }
  void Set(StartupOption option) { OptionBits |= static_cast<UINT32>(option); }

  UINT32 OptionBits = 0;
  UINTN Delay = 0;     // seconds of the countdown to startup.nsh
  String FileName;     // the word to run in its place, with its quotes and carets
  String FileOptions;  // the words after that one, likewise, each behind a blank
};

struct SHELL_CORE_STATE {
  // The running command's words and standard handles.
  EFI_SHELL_PARAMETERS_PROTOCOL* NewShellParametersProtocol = nullptr;
  EFI_SHELL_PROTOCOL* NewEfiShellProtocol = nullptr;
  bool RootShellInstance = false;  // no other shell started this one
  StartupSettings ShellInitSettings;
  EFI_HII_HANDLE HiiHandle = nullptr;  // the texts of shell/core/messages.strings

  // Where this image was loaded from: the device, and the file on it.
  DevicePath ImageDevicePath;
  DevicePath ImageFilePath;

  Vector<String> FreeAtPromptList;  // see kept_strings.h

  CONSOLE_LOGGER_RECORD* ConsoleInfo = nullptr;
  bool PageBreakEnabled = PcdShellPageBreakAtPrompt;
  volatile bool HaltOutput = false;  // set by a key notification

  Vector<String> HistoryList;  // oldest first
  bool InsertMode = PcdShellInsertAtStart;
};

extern SHELL_CORE_STATE gShellInfoObject;

inline bool ShellHasOption(StartupOption option) { return gShellInfoObject.ShellInitSettings.Has(option); }

// Remembers an entered line, at the cost of the oldest when PcdShellHistoryDepth are kept.
Result<void> ShellAddToHistory(TextView line);

// Stamps the system table anew, after a change to its console fields.
void ShellUpdateSystemTableCrc();

}  // namespace shell
