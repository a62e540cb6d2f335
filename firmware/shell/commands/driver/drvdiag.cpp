// drvdiag: runs the diagnostics that drivers offer, or lists what they could be run on.

#include "lib/base/text.h"
#include "shell/commands/driver/conventions.h"
#include "shell/handles/names.h"
#include "shell/handles/versions.h"

namespace shell::driver1 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-c"}, {u"-s"}, {u"-e"}, {u"-m"}, {u"-l", OptionValue}};

// None for a listing.
using Mode = std::optional<EFI_DRIVER_DIAGNOSTIC_TYPE>;

Result<Mode> ModeOption(Invocation& call) {
  if (call.Has(u"-s") + call.Has(u"-e") + call.Has(u"-m") > 1) return call.TooManyArguments();
  if (call.Has(u"-s")) return EfiDriverDiagnosticTypeStandard;
  if (call.Has(u"-e")) return EfiDriverDiagnosticTypeExtended;
  return call.Has(u"-m") ? Mode(EfiDriverDiagnosticTypeManufacturing) : Mode();
}

// A code such as "en-US" asks for the second version, any other for the first.
ProtocolVersion VersionFor(AsciiView language) {
  if (language.empty()) return ProtocolVersion::kNewest;
  return Mid(language, 2, 1) == "-" ? ProtocolVersion::kSecond : ProtocolVersion::kFirst;
}

Result<void> Diagnose(DriverTarget target, EFI_DRIVER_DIAGNOSTIC_TYPE type, AsciiView wanted) {
  return Diagnostics::With(target.driver, VersionFor(wanted), [&](auto& protocol, LanguageCodes codes) -> Result<void> {
    const AsciiString language = TRY(HandleParsingBestLanguage(protocol.SupportedLanguages, wanted, codes));
    EFI_GUID* error_type = nullptr;  // stays the driver's
    UINTN size = 0;
    Owned<CHAR16> report;
    return protocol.RunDiagnostics(&protocol, target.controller, target.child, type, language.CStr(), &error_type,
                                   &size, report.Out());
  });
}

Result<Vector<EFI_HANDLE>> DriversToDiagnose(Invocation& call, EFI_HANDLE chosen) {
  if (chosen != nullptr) return Vector<EFI_HANDLE>::Copy({&chosen, 1});
  Vector<EFI_HANDLE> drivers =
      TRY(HandleParsingListByProtocols({EFI_DRIVER_DIAGNOSTICS_PROTOCOL_GUID, EFI_DRIVER_DIAGNOSTICS2_PROTOCOL_GUID}));
  if (!drivers.empty()) return drivers;
  call.Complain(msg::kProtocolRequired, u"gEfiDriverDiagnosticsProtocolGuid", EFI_DRIVER_DIAGNOSTICS_PROTOCOL_GUID);
  return call.Fail(SHELL_NOT_FOUND, msg::kProtocolRequired, u"gEfiDriverDiagnostics2ProtocolGuid",
                   EFI_DRIVER_DIAGNOSTICS2_PROTOCOL_GUID);
}

Result<void> Visit(Invocation& call, DriverTarget target, Mode mode, AsciiView language) {
  const UINTN numbers[] = {NumberOf(target.driver), NumberOf(target.controller), NumberOf(target.child)};
  if (!mode) return call.Print(msg::kDiagnosableTarget, numbers[0], numbers[1], numbers[2]);
  const Result<void> outcome = Diagnose(target, *mode, language);
  call.Print(msg::kTargetResult, u"DrvDiag", numbers[0], numbers[1], numbers[2], outcome.Status());
  return outcome;
}

Result<void> DrvDiagRun(Invocation& call, DriverTarget chosen, Mode mode, AsciiView language) {
  const Vector<EFI_HANDLE> drivers = TRY(DriversToDiagnose(call, chosen.driver));
  const HandleRelations relations = TRY(HandleRelations::Take());
  EFI_STATUS last_failure = EFI_SUCCESS;
  if (!mode) call.Print(msg::kAvailableDiagnostics);
  for (EFI_HANDLE driver : drivers) {
    const HandleList controllers =
        chosen.controller != nullptr ? HandleList(&chosen.controller, 1) : relations.ControllersOf(driver);
    if (!mode) {
      call.Print(msg::kDiagnosableDriver, NumberOf(driver));
      controllers.empty() ? call.Print(msg::kNoControllers) : ShellLibPrint(u"\r\n");
    }
    TRY(relations.Walk(driver, controllers, [&](DriverTarget target) -> Result<void> {
      // With "-c" the children, where there are any, take their controller's place.
      const bool wants_children = call.Has(u"-c") && !relations.ChildrenOf(target.controller, driver).empty();
      if (wants_children != (target.child != nullptr)) return {};
      if (chosen.child != nullptr) target.child = chosen.child;
      if (const Result<void> visited = Visit(call, target, mode, language); !visited) last_failure = visited.Status();
      return {};
    }));
  }
  return CommandStatusOf(last_failure);
}

Result<void> DrvDiagCommandMain(Invocation& call) {
  // A conflict of modes is told before a "-l" that lacks its language, and both are.
  const Result<Mode> mode = ModeOption(call);
  const AsciiString language = TRY(LanguageOption(call));
  if (!mode) return mode.Status();
  const DriverTarget chosen = TargetArgumentsOrNone(call);
  if (chosen.child != nullptr && call.Has(u"-c")) return Error(EFI_INVALID_PARAMETER);
  return DrvDiagRun(call, chosen, *mode, language);
}

}  // namespace

extern constexpr Command kDrvDiag = {.name = u"drvdiag",
                                     .run = DrvDiagCommandMain,
                                     .help = msg::kDrvdiagHelp,
                                     .options = kOptions,
                                     .arguments = AtMost(3)};

}  // namespace shell::driver1
