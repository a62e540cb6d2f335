#include "bootvane/flow/entry.h"

#include "bootvane/devices/consoles.h"
#include "bootvane/flow/boot_loop.h"
#include "bootvane/flow/capsules.h"
#include "bootvane/flow/hot_keys.h"
#include "bootvane/flow/memory_check.h"
#include "bootvane/flow/performance.h"
#include "bootvane/flow/policy.h"
#include "bootvane/front/front_page.h"
#include "bootvane/reports.h"
#include "bootvane/settings.h"
#include "bootvane/text/language.h"
#include "lib/base/debug.h"
#include "lib/services/helpers.h"
#include "lib/services/protocol.h"
#include "uefi/variable_lock.h"

namespace bootvane {
namespace {

constexpr UINT64 kSupportedOsIndications = EFI_OS_INDICATIONS_BOOT_TO_FW_UI | EFI_OS_INDICATIONS_FMP_CAPSULE_SUPPORTED;

constexpr const CHAR16* kReadOnlyVariables[] = {u"PlatformLangCodes", u"LangCodes", u"BootOptionSupport",
                                                u"HwErrRecSupport", u"OsIndicationsSupported"};

void PublishVendor() {
  // The operating system reads the name when this image is long gone.
  if (const void* vendor = PoolAllocCopyRuntime(sizeof kFirmwareVendor, kFirmwareVendor)) {
    gST->FirmwareVendor = static_cast<const CHAR16*>(vendor);
  }
  gST->FirmwareRevision = kFirmwareRevision;
  UpdateSystemTableCrc();
}

void ScrubConsoleVariable(const CHAR16* name) {
  if (ReadPathVariable(name, EFI_GLOBAL_VARIABLE).Status() == EFI_INVALID_PARAMETER) {
    DeleteOrReport(name, EFI_GLOBAL_VARIABLE);
  }
}

void ScrubOsIndications() {
  const Result<VariableContents> stored = ReadVariableWithAttributes(u"OsIndications", EFI_GLOBAL_VARIABLE);
  if (!stored || stored->data.size() > sizeof(UINT64)) return;
  const Result<UINT64> requests = ReadAt<UINT64>(stored->data);
  if (requests && (*requests & ~kSupportedOsIndications) == 0 && stored->attributes == kStoredRuntimeVariable) return;
  DebugMessage(DBGLVL_ERROR, "Unformalized OsIndications variable exists. Delete it\n");
  DeleteOrReport(u"OsIndications", EFI_GLOBAL_VARIABLE);
}

void ScrubGlobalVariables() {
  for (const CHAR16* name : {u"ConIn", u"ConOut", u"ErrOut"}) ScrubConsoleVariable(name);
  SetOrReport(u"OsIndicationsSupported", EFI_GLOBAL_VARIABLE, kVolatileRuntimeVariable,
              BytesOf(kSupportedOsIndications));
  ScrubOsIndications();
}

// The locks take effect at the end of DXE.
void LockReadOnlyVariables() {
  const Result<VARIABLE_LOCK_PROTOCOL*> lock = LocateProtocol<VARIABLE_LOCK_PROTOCOL>();
  DebugMessage(DBGLVL_INFO, "[Bootvane] Locate Variable Lock protocol - %r\n", lock.Status());
  if (!lock) return;
  for (const CHAR16* name : kReadOnlyVariables)
    ASSERT_EFI_ERROR((*lock)->RequestToLock(*lock, name, &EFI_GLOBAL_VARIABLE));
}

void WriteBuildSettings() {
  if (kHardwareErrorRecordLevel != 0) {
    SetOrReport(u"HwErrRecSupport", EFI_GLOBAL_VARIABLE, kStoredRuntimeVariable, BytesOf(kHardwareErrorRecordLevel));
  }
  if (kBootTimeoutSeconds != kNoCountdown) {
    SetOrReport(u"Timeout", EFI_GLOBAL_VARIABLE, kStoredRuntimeVariable, BytesOf(kBootTimeoutSeconds));
  }
}

// Gives what BootNext held before the user could reach setup: a value that is set there is meant for the next start.
Result<Bytes> PreparePlatform() {
  const Measured measured("PlatformBds");
  SignalEndOfDxe();
  Vector<LOAD_OPTION_RECORD> drivers = LoadOptionsFromOrder(OptionKind::kDriver).ValueOr({});
  StartDriverOptions(drivers);
  Result<Bytes> boot_next = ReadVariable(kBootNext, EFI_GLOBAL_VARIABLE);
  BoardBootPolicy({drivers, ApplyCapsulesFromHobs, RunMemoryTest});
  return boot_next;
}

}  // namespace

void EFIAPI BdsArchEntry(EFI_BDS_ARCH_PROTOCOL* /*self*/) {
  StartMeasuringBoot();
  Ignore(StartHotkeyService());
  PublishVendor();
  ScrubGlobalVariables();
  LockReadOnlyVariables();
  Report(Progress::kConnectingDrivers);
  WriteBuildSettings();
  // A machine that lacks memory for texts and pages may still boot.
  Ignore(RegisterModuleStrings());
  ApplyLanguageDefaults();
  Ignore(FrontPageInstall());
  RunBootLoop(PreparePlatform());
}

}  // namespace bootvane
