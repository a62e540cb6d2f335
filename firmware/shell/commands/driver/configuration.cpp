#include "shell/commands/driver/configuration.h"

#include "shell/handles/versions.h"

namespace shell::driver1 {
namespace {

using Operation = ConfigurationRequest::Operation;
using Action = EFI_DRIVER_CONFIGURATION_ACTION_REQUIRED;

// A break at the question keeps the action from being taken.
Result<void> WaitForConsent(Invocation& call, TextView deed) {
  call.Print(msg::kPressEnter, deed);
  return ShellLibPromptUser(PromptEnterToContinue).Status();
}

Result<void> DrvCfgProcessActionRequired(Invocation& call, DriverTarget target, Action action) {
  EFI_HANDLE drivers[] = {target.driver, nullptr};
  switch (action) {
    case EfiDriverConfigurationActionNone: return call.Print(msg::kActionNone);
    case EfiDriverConfigurationActionStopController:
      call.Print(msg::kActionStop);
      TRY(WaitForConsent(call, u"stop controller"));
      gBS->DisconnectController(target.controller, target.driver, target.child);
      return call.Print(msg::kControllerIs, u"stopped");
    case EfiDriverConfigurationActionRestartController:
      call.Print(msg::kActionRestart, u"controller");
      TRY(WaitForConsent(call, u"restart controller"));
      gBS->DisconnectController(target.controller, target.driver, target.child);
      gBS->ConnectController(target.controller, drivers, nullptr, true);
      return call.Print(msg::kControllerIs, u"restarted");
    case EfiDriverConfigurationActionRestartPlatform:
      call.Print(msg::kActionRestart, u"platform");
      TRY(WaitForConsent(call, u"restart platform"));
      gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
      return {};
    default: return {};
  }
}

// Carries out a request with one driver. Its functions fail only for what must end the command.
template <typename Protocol>
class DriverConfigurator {
 public:
  DriverConfigurator(Invocation& call, const ConfigurationRequest& request, Protocol& protocol, const CHAR8* language)
      : call_(call), request_(request), protocol_(protocol), language_(language) {}

  bool HasFailed() const { return has_failed_; }

  Result<void> Run(EFI_HANDLE driver) {
    const HandleRelations relations = TRY(HandleRelations::Take());
    const DriverTarget& chosen = request_.chosen;
    if (request_.operation == Operation::kSet && chosen.controller == nullptr) {
      return SetForAll(driver, relations.ControllersOf(driver));
    }
    for (EFI_HANDLE controller : relations.ControllersOf(driver)) {
      if (chosen.controller != nullptr && controller != chosen.controller) continue;
      if (chosen.child == nullptr) TRY(Operate({driver, controller}));
      if (chosen.child != nullptr || request_.with_children) TRY(OperateOnChildren(relations, driver, controller));
    }
    return {};
  }

 private:
  Result<void> SetForAll(EFI_HANDLE driver, HandleList controllers) {
    Action action = EfiDriverConfigurationActionNone;
    const EFI_STATUS status = SetOptions({driver}, action);
    call_.Print(EFI_ERROR(status) ? msg::kOptionsNotSet : msg::kOptionsSet, status);
    if (EFI_ERROR(status)) return {};
    for (EFI_HANDLE controller : controllers) TRY(DrvCfgProcessActionRequired(call_, {driver, controller}, action));
    return {};
  }

  Result<void> OperateOnChildren(const HandleRelations& before, EFI_HANDLE driver, EFI_HANDLE controller) {
    // Stopping or restarting a controller takes its children away.
    const HandleRelations after = has_acted_ ? TRY(HandleRelations::Take()) : HandleRelations();
    for (EFI_HANDLE child : (has_acted_ ? after : before).ChildrenOf(controller, driver)) {
      const bool is_wanted = request_.chosen.child == nullptr || child == request_.chosen.child;
      if (is_wanted && NumberOf(child) != 0) TRY(Operate({driver, controller, child}));
    }
    return {};
  }

  Result<void> Operate(DriverTarget target) {
    PrintTarget(target);
    Action action = EfiDriverConfigurationActionNone;
    switch (request_.operation) {
      case Operation::kList: return ShellLibPrint(u"\n");
      case Operation::kValidate:
        Report(protocol_.OptionsValid(&protocol_, target.controller, target.child), msg::kOptionsValid,
               msg::kOptionsNotValid);
        return {};
      case Operation::kForceDefaults:
        if (!Report(
                protocol_.ForceDefaults(&protocol_, target.controller, target.child, request_.default_type, &action),
                msg::kDefaultsForced, msg::kDefaultsNotForced)) {
          return {};
        }
        break;
      case Operation::kSet:
        if (!Report(SetOptions(target, action), msg::kOptionsSet, msg::kOptionsNotSet)) return {};
        break;
    }
    has_acted_ |= action != EfiDriverConfigurationActionNone;
    return DrvCfgProcessActionRequired(call_, target, action);
  }

  // The driver has the screen to itself.
  EFI_STATUS SetOptions(DriverTarget target, Action& action) {
    gST->ConOut->ClearScreen(gST->ConOut);
    const EFI_STATUS status = protocol_.SetOptions(&protocol_, target.controller, target.child, language_, &action);
    gST->ConOut->ClearScreen(gST->ConOut);
    PrintTarget(target);
    return status;
  }

  void PrintTarget(DriverTarget target) const {
    const UINTN driver = NumberOf(target.driver);
    const CHAR8* languages = protocol_.SupportedLanguages;
    if (target.child != nullptr) {
      call_.Print(msg::kConfigureChild, driver, NumberOf(target.controller), NumberOf(target.child), languages);
    } else if (target.controller != nullptr) {
      call_.Print(msg::kConfigureController, driver, NumberOf(target.controller), languages);
    } else {
      call_.Print(msg::kConfigureDriver, driver, languages);
    }
  }

  bool Report(EFI_STATUS status, EFI_STRING_ID success, EFI_STRING_ID failure) {
    call_.Print(EFI_ERROR(status) ? failure : success, status);
    has_failed_ |= EFI_ERROR(status);
    return !EFI_ERROR(status);
  }

  Invocation& call_;
  const ConfigurationRequest& request_;
  Protocol& protocol_;
  const CHAR8* language_;
  bool has_failed_ = false;
  bool has_acted_ = false;
};

Result<void> ConfigureDriver(Invocation& call, const ConfigurationRequest& request, EFI_HANDLE driver) {
  return Configuration::With(
      driver, ProtocolVersion::kNewest, [&](auto& protocol, LanguageCodes codes) -> Result<void> {
        const AsciiView supported = ViewOf(protocol.SupportedLanguages);
        const std::optional<AsciiView> best = SelectBestLanguage(supported, codes, {request.language, supported});
        if (!best) return call.MissingValue(u"-l");
        const AsciiString language = TRY(AsciiString::Copy(*best));
        DriverConfigurator configurator(call, request, protocol, language.CStr());
        TRY(configurator.Run(driver));
        return configurator.HasFailed() ? EFI_DEVICE_ERROR : EFI_SUCCESS;
      });
}

}  // namespace

Result<void> DrvCfgRunDriverConfiguration(Invocation& call, ConfigurationRequest request) {
  if (request.operation == Operation::kSet && request.with_children && request.chosen.child == nullptr) {
    request.operation = Operation::kList;
  }
  if (request.operation == Operation::kForceDefaults) call.Print(msg::kForcingDefaults, request.default_type);
  if (request.operation == Operation::kValidate) call.Print(msg::kValidating);
  if (request.operation == Operation::kSet) call.Print(msg::kSetting);

  if (request.chosen.driver != nullptr) return ConfigureDriver(call, request, request.chosen.driver);
  const Vector<EFI_HANDLE> drivers = TRY(
      HandleParsingListByProtocols({EFI_DRIVER_CONFIGURATION_PROTOCOL_GUID, EFI_DRIVER_CONFIGURATION2_PROTOCOL_GUID}));
  Result<void> outcome = drivers.empty() ? EFI_NOT_FOUND : EFI_SUCCESS;
  for (EFI_HANDLE driver : drivers) {
    const Result<void> configured = ConfigureDriver(call, request, driver);
    if (configured.Status() == EFI_ABORTED || configured.Status() == EFI_OUT_OF_RESOURCES) return configured;
    if (!configured) outcome = configured;
  }
  return outcome;
}

}  // namespace shell::driver1
