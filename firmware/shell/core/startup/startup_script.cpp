#include "shell/core/startup/startup_script.h"

#include "lib/base/path.h"
#include "lib/base/tables.h"
#include "lib/base/text.h"
#include "lib/services/event.h"
#include "lib/shell/files.h"
#include "shell/core/line/dispatch.h"
#include "shell/core/line/run_line.h"
#include "shell/core/protocol/paths.h"
#include "shell/core/scripts/runner.h"
#include "shell/core/state/print.h"
#include "shell/core/state/script_stack.h"

namespace shell {
namespace {

constexpr TextView kStartupScript = u"startup.nsh";

Result<void> RunNamedFile(const StartupSettings& settings) {
  const TextView gap = settings.FileOptions.empty() ? u"" : u" ";
  const UINT64 exit_code = TRY(ShellRunLineStatus(TRY(String::Join({settings.FileName, gap, settings.FileOptions}))));
  if (settings.Has(StartupOption::kExit) && !ShellCommandExitRequested()) ShellCommandRequestExit(false, exit_code);
  return {};
}

// Whether to go on: any key ends the wait, and ESC skips the script.
bool CountDown(UINTN seconds) {
  EFI_INPUT_KEY key = {};
  bool has_key = false;
  gST->ConOut->EnableCursor(gST->ConOut, false);
  for (; seconds > 0 && !has_key; --seconds) {
    ShellLibPrintHii(RowStart(), CoreText(msg::kStartupCountdown), seconds);
    Stall(Seconds(1));
    has_key =
        !ShellHasOption(StartupOption::kNoConsoleIn) && gST->ConIn->ReadKeyStroke(gST->ConIn, &key) == EFI_SUCCESS;
  }
  PrintMessage(msg::kLineEnd);
  gST->ConOut->EnableCursor(gST->ConOut, true);
  return !has_key || key.ScanCode != SCAN_ESC || key.UnicodeChar != CHAR_NULL;
}

// Beside the shell's image, else at the root of its volume, else along "path".
Result<String> FindStartupScript() {
  const DevicePath image = TRY(DevPathAppend(gShellInfoObject.ImageDevicePath, gShellInfoObject.ImageFilePath));
  if (Result<String> directory = ShellFilePathFromDevicePath(image)) {
    PathCutLastItem(*directory);
    for (const TextView place : {directory->View(), Left(*directory, directory->View().find(u'\\') + 1)}) {
      String path = TRY(String::Join({place, kStartupScript}));
      if (ShellLibIsFile(path)) return path;
    }
  }
  return ShellLibFindFileOnPath(kStartupScript);
}

}  // namespace

Result<void> ShellRunStartupScript() {
  const StartupSettings& settings = gShellInfoObject.ShellInitSettings;
  if (!settings.Has(StartupOption::kStartup)) {
    if (!settings.FileName.empty()) return RunNamedFile(settings);
    if (settings.Has(StartupOption::kNoStartup)) return {};
  }
  if (!CountDown(settings.Delay)) return {};
  const Result<String> script = FindStartupScript();
  if (script.Status() == EFI_NOT_FOUND) return {};
  TRY(script.Status());
  return Reported(ShellRunScriptFile(*script, {})).Status();
}

}  // namespace shell
