#include "bootvane/options/boot.h"

#include "bootvane/devices/connect.h"
#include "bootvane/devices/consoles.h"
#include "bootvane/flow/memory_types.h"
#include "bootvane/flow/performance.h"
#include "bootvane/options/legacy.h"
#include "bootvane/options/loading.h"
#include "bootvane/options/short_forms.h"
#include "bootvane/reports.h"
#include "bootvane/screen/logo.h"
#include "lib/base/debug.h"
#include "lib/base/scope.h"
#include "lib/services/helpers.h"
#include "lib/services/protocol.h"
#include "lib/services/shell_file.h"
#include "uefi/loaded_image.h"

namespace bootvane {
namespace {

constexpr const CHAR16* kBootCurrent = u"BootCurrent";
constexpr UINTN kWatchdogSeconds = 300;

bool IsDriver(const EFI_LOADED_IMAGE_PROTOCOL& image) {
  return image.ImageCodeType == EfiBootServicesCode || image.ImageCodeType == EfiRuntimeServicesCode;
}

// The image gets a copy of its arguments, which it may change, and which stays for as long as a driver does.
BootOutcome StartUnderWatchdog(LoadedImage image, EFI_LOADED_IMAGE_PROTOCOL& record, ByteSpan optional_data) {
  Result<Bytes> arguments = Bytes::Copy(optional_data);
  if (!arguments) return {arguments.Status()};
  if (!arguments->empty()) {
    record.LoadOptions = arguments->data();
    record.LoadOptionsSize = static_cast<UINT32>(arguments->size());
  }
  const bool is_driver = IsDriver(record);

  UINTN exit_size = 0;
  CHAR16* exit_data = nullptr;
  gBS->SetWatchdogTimer(kWatchdogSeconds, 0, 0, nullptr);
  const EFI_STATUS status = gBS->StartImage(image.Release(), &exit_size, &exit_data);
  gBS->SetWatchdogTimer(0, 0, 0, nullptr);

  if (is_driver && !EFI_ERROR(status)) static_cast<void>(arguments->Release());
  return {status, Bytes::Adopt(reinterpret_cast<UINT8*>(exit_data), exit_size)};
}

bool OptionMatchesVariable(const LOAD_OPTION_RECORD& option) {
  const Result<LOAD_OPTION_RECORD> stored = LoadOptionFromVariable(OptionKind::kBoot, option.number);
  return stored && stored->path == option.path;
}

// The option's own path unless a partition's short form gives a fuller one.
DevicePathView PathToBoot(const LoadOption& option, const Result<DevicePath>& expanded) {
  return expanded ? expanded->View() : option.path.View();
}

Result<LoadedImage> LoadFromPath(LoadOption& option, DevicePathView path) {
  if (Result<DevicePath> shell = RefreshFvFilePath(path, SHELL_FILE_GUID)) {
    option.path = *std::move(shell);
    path = option.path;
    Ignore(RegisterLoadOption(OptionKind::kBoot, path, kShellDescription));
  }
  if (option.description.empty()) {
    DebugMessage(DBGLVL_INFO, "Booting from unknown device path\n");
  } else {
    DebugMessage(DBGLVL_INFO, "Booting %S\n", option.description);
  }
  Result<LoadedImage> image = LoadBootImage(path);
  if (image) return image;
  const Result<EFI_HANDLE> medium = FindRemovableBootHandle(path);
  return medium ? LoadDefaultFile(*medium) : std::move(image);
}

BootOutcome StartLoader(LoadedImage image, const LoadOption& option) {
  EFI_LOADED_IMAGE_PROTOCOL* record = image.Record().ValueOr(nullptr);
  ASSERT(record != nullptr);
  // That is how an image can tell that the boot manager started it.
  record->ParentHandle = nullptr;
  WriteBootPerformanceData();
  Report(Progress::kStartingLoader);
  BootOutcome outcome = StartUnderWatchdog(std::move(image), *record, option.optional_data);
  DebugMessage(DBGLVL_INFO, "Image Return Status = %r\n", outcome.status);
  if (EFI_ERROR(outcome.status)) Report(Failure::kOptionFailed);
  return outcome;
}

Result<void> StartDriverOption(const LoadOption& option) {
  Ignore(ConnectPathInstances(option.path));
  LoadedImage image = TRY(LoadedImage::Load(false, gImageHandle, option.path));
  EFI_LOADED_IMAGE_PROTOCOL* record = TRY(image.Record());
  // An exit before the start unloads the image.
  if (!IsDriver(*record)) return gBS->Exit(image.Release(), EFI_INVALID_PARAMETER, 0, nullptr);
  const BootOutcome outcome = StartUnderWatchdog(std::move(image), *record, option.optional_data);
  DebugMessage(DBGLVL_INFO | DBGLVL_LOAD, "Driver Return Status = %r\n", outcome.status);
  return outcome.status;
}

}  // namespace

BootOutcome BootLoadOption(LOAD_OPTION_RECORD& option) {
  const Result<DevicePath> expanded = ExpandHardDriveShortForm(option.path);
  if (OptionMatchesVariable(option)) {
    SetOrReport(kBootCurrent, EFI_GLOBAL_VARIABLE, kVolatileRuntimeVariable, BytesOf(option.number));
  }
  const ScopeGuard forget_current([] { Ignore(DeleteVariable(kBootCurrent, EFI_GLOBAL_VARIABLE)); });
  Ignore(SignalReadyToBoot());
  Report(Progress::kReadyToBoot);

  Result<LoadedImage> image = ExpandUsbShortForm(PathToBoot(option, expanded));
  UpdateMemoryTypeInformation();
  if (!image && IsLegacyOption(option)) return {LegacyBootOption(option)};

  const ScopeGuard forget_logo([] { ForgetBootLogo(); });
  if (!image) image = LoadFromPath(option, PathToBoot(option, expanded));
  if (image) return StartLoader(*std::move(image), option);
  Report(Failure::kOptionNotLoaded);
  return {image.Status()};
}

void StartDriverOptions(std::span<LOAD_OPTION_RECORD> options) {
  bool must_reconnect = false;
  for (const LoadOption& option : options) {
    if (!option.IsActive()) continue;
    must_reconnect |= option.ForcesReconnect();
    Ignore(StartDriverOption(option));
  }
  if (!must_reconnect) return;
  Ignore(DisconnectAllHandles());
  ConnectEverything();
}

}  // namespace bootvane
