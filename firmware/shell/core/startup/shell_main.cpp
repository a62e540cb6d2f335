#include "shell/core/startup/shell_main.h"

#include "lib/hii/packages.h"
#include "lib/services/protocol.h"
#include "lib/services/shell_file.h"
#include "lib/shell/journal.h"
#include "shell/core/console/logger.h"
#include "shell/core/line/redirection.h"
#include "shell/core/line/run_line.h"
#include "shell/core/protocol/aliases.h"
#include "shell/core/protocol/installation.h"
#include "shell/core/startup/options.h"
#include "shell/core/startup/parameters.h"
#include "shell/core/startup/prompt.h"
#include "shell/core/startup/startup_script.h"
#include "shell/core/state/commands.h"
#include "shell/core/state/maps.h"
#include "shell/core/state/nesting.h"
#include "shell/core/state/print.h"
#include "shell/core/state/script_stack.h"
#include "shell/core/state/variables.h"
#include "uefi/loaded_image.h"

namespace shell {
namespace {

constexpr TextView kLevelNames[] = {u"Minimal", u"Scripting", u"Basic", u"Interactive"};
static_assert(PcdShellSupportLevel < std::size(kLevelNames));
static_assert(PcdShellStartGate1 == 0 && PcdShellStartGate2 != 0 && PcdShellStartGate3 == 0);
static_assert(PcdShellLogScreens >= 3);

UINT32 UefiMajorVersion() { return gST->Hdr.Revision >> 16; }
UINT32 UefiMinorVersion() { return gST->Hdr.Revision & 0xFFFF; }

// An image that was loaded from memory has neither; it runs all the same, but cannot nest.
Result<void> ShellGetImagePaths() {
  const EFI_LOADED_IMAGE_PROTOCOL* image = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(gImageHandle));
  if (image->DeviceHandle != nullptr) {
    gShellInfoObject.ImageDevicePath = TRY(DevPathDuplicate(DevPathOfHandle(image->DeviceHandle).ValueOr({})));
  }
  gShellInfoObject.ImageFilePath = TRY(DevPathDuplicate(DevicePathView::Of(image->FilePath).ValueOr({})));
  return {};
}

void PrintBanner() {
  ShellLibPrintHii(RowStart(), CoreText(msg::kShellVersion), kLevelNames[PcdShellSupportLevel], SHELL_MAJOR_VERSION,
                   SHELL_MINOR_VERSION);
  PrintMessage(msg::kSupplier, PcdShellSupplier);
  PrintMessage(msg::kFirmwareVersion, UefiMajorVersion(), UefiMinorVersion(), gST->FirmwareVendor,
               gST->FirmwareRevision);
}

Result<void> ShellLoadBuiltInAliases() {
  for (const CommandAlias& alias : ShellCommandAliasList()) TRY(ShellAliasStore(alias.command, alias.alias, true));
  return {};
}

Result<void> StoreVersionVariables() {
  if (!ShellCommandProfiles().empty()) TRY(ShellEnvStore(u"profiles", ShellCommandProfiles(), true));
  TRY(ShellEnvStore(u"uefishellsupport", TRY(Format(u"%d", PcdShellSupportLevel)), true));
  TRY(ShellEnvStore(u"uefishellversion", TRY(Format(u"%d.%d", SHELL_MAJOR_VERSION, SHELL_MINOR_VERSION)), true));
  return ShellEnvStore(u"uefiversion", TRY(Format(u"%d.%d", UefiMajorVersion(), UefiMinorVersion())), true);
}

// A nested shell carries on in its parent's directory, and with its "path".
void BuildMaps() {
  const bool is_nested = !gShellInfoObject.RootShellInstance;
  const bool keeps_path = is_nested && ShellEnvCacheGet(u"path") != nullptr;
  Ignore(ShellCommandBuildInitialMaps(keeps_path ? SearchPath::kKeep : SearchPath::kRebuild));
  if (const SHELL_ENV_CACHE_NODE* directory = is_nested ? ShellEnvCacheGet(u"cwd") : nullptr) {
    gShellInfoObject.NewEfiShellProtocol->SetCurDir(nullptr, directory->Val.CStr());
  }
}

// A full variable store is reported and no reason to stop: it takes a shell to make room in it.
void ReportIfFailed(Result<void> step) {
  if (!step) PrintMessage(msg::kCommandError, step.Status());
}

Result<void> PrepareSession() {
  if (PcdShellSupportLevel > 0) BuildMaps();
  Ignore(ShellEnvStore(u"nonesting", ShellHasOption(StartupOption::kNoNest) ? u"True" : u"False", true));
  TRY(ShellGetImagePaths());
  if (!ShellHasOption(StartupOption::kNoVersion)) PrintBanner();
  if (PcdShellSupportLevel > 1 && !ShellHasOption(StartupOption::kNoMap)) Ignore(ShellRunLine(u"map"));
  ReportIfFailed(ShellLoadBuiltInAliases());
  ReportIfFailed(StoreVersionVariables());
  if (!ShellHasOption(StartupOption::kNoInterrupt)) TRY(ShellStartBreakMonitor());
  if (!ShellHasOption(StartupOption::kNoConsoleIn)) TRY(ShellStartHaltMonitor());
  return {};
}

Result<void> RunSession() {
  const bool has_input = !ShellHasOption(StartupOption::kNoConsoleIn);
  // Only the console is replaced: standard input reads through it.
  SHELL_FILE_HANDLE unused_handle = nullptr;
  RedirectedStream keyboard(unused_handle, gST->ConIn, gST->ConsoleInHandle);
  if (!has_input) TRY(keyboard.Connect(ShellFile(ShellNulFile())));

  if (PcdShellSupportLevel > 0) TRY(ShellRunStartupScript());
  const bool may_prompt = PcdShellSupportLevel > 2 || PcdShellPromptBelowLevel3;
  if (may_prompt && has_input && !ShellHasOption(StartupOption::kExit)) ShellPromptLoop();
  return {};
}

// A variable that describes one shell. A nested shell shares it with its parent, and gives it back as it found it.
class OwnVariable {
 public:
  explicit OwnVariable(TextView name) : name_(name) {}
  OwnVariable(const OwnVariable&) = delete;
  ~OwnVariable() {
    if (found_) Ignore(ShellEnvStore(name_, *found_, true));
  }

  Result<void> RestoreAtEnd() {
    const SHELL_ENV_CACHE_NODE* variable = gShellInfoObject.RootShellInstance ? nullptr : ShellEnvCacheGet(name_);
    found_ = TRY(String::Copy(variable != nullptr ? variable->Val.View() : TextView()));
    return {};
  }

 private:
  TextView name_;
  std::optional<String> found_;
};

// With the logger and the messages in place.
Result<void> ServeProtocols() {
  TRY(InheritNestingDepth());
  const StartupLine line = TRY(ReadStartupLine());
  RootParameters parameters;
  TRY(parameters.ShellParamsCreateRootInstance(line.text));

  Ignore(ShellEnvCacheBuild());
  const ScopeGuard free_cache(ShellEnvCacheFree);
  if (const auto* parent = FindProtocol<EFI_SHELL_PROTOCOL>()) TRY(ShellEnvInheritOverlays(*parent));
  OwnVariable directory(u"cwd");
  OwnVariable nesting(u"nonesting");
  TRY(directory.RestoreAtEnd());
  if (!gShellInfoObject.RootShellInstance) TRY(nesting.RestoreAtEnd());

  gShellInfoObject.NewEfiShellProtocol = TRY(ShellProtocolInstallInstance());
  const ScopeGuard remove_protocol(ShellProtocolRemoveInstance);
  TRY(ShellLibInitialize());
  const ScopeGuard unbind(ShellLibDestructor);

  gShellInfoObject.ShellInitSettings = TRY(ShellParseStartupOptions(line));
  TRY(PrepareSession());
  return RunSession();
}

}  // namespace

Result<void> ShellMain() {
  TRY(gST->ConOut->ClearScreen(gST->ConOut));
  gBS->SetWatchdogTimer(0, 0, 0, nullptr);
  const ScopeGuard empty_state([] { gShellInfoObject = {}; });

  TRY(LoggerConOutInstall(PcdShellLogScreens));
  const ScopeGuard remove_logger(LoggerConOutRemove);
  gST->ConOut->EnableCursor(gST->ConOut, true);

  const Result<HiiRegistration> messages = HiiInstallPackageList(SHELL_FILE_GUID, gImageHandle, {msg::kPackages});
  if (!messages) return Error(EFI_NOT_STARTED);
  gShellInfoObject.HiiHandle = messages->Get();

  // Every shell of this power-on, nested ones too, knows which replacements are running, and leaves them alone.
  const RunningReplacementsShare running_replacements;
  const Result<void> served = ServeProtocols();
  if (!ShellCommandExitRequested()) return served;
  // The code that exit was given is the shell's status as it stands, a warning too.
  const EFI_STATUS exit_status = ShellCommandExitStatus();
  return exit_status == EFI_SUCCESS ? Result<void>() : Error(exit_status);
}

}  // namespace shell
