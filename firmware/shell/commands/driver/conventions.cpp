#include "shell/commands/driver/conventions.h"

#include "lib/base/text.h"
#include "lib/shell/numbers.h"
#include "shell/handles/versions.h"

namespace shell::driver1 {

Result<EFI_HANDLE> HandleArgument(Invocation& call, size_t index, TextView speaker) {
  if (index >= call.Arguments().size()) return EFI_HANDLE{};
  const TextView word = call.Argument(index);
  EFI_HANDLE handle = HandleParsingIndexToHandle(ShellLibTextToUint64(word, true).ValueOr(0));
  if (handle != nullptr) return handle;
  return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kNoSuchHandle, speaker.empty() ? call.Name() : speaker, word);
}

Result<DriverTarget> TargetArguments(Invocation& call) {
  return DriverTarget{TRY(HandleArgument(call, 0)), TRY(HandleArgument(call, 1)), TRY(HandleArgument(call, 2))};
}

DriverTarget TargetArgumentsOrNone(const Invocation& call) {
  const auto handle = [&call](size_t index) -> EFI_HANDLE {
    if (index >= call.Arguments().size()) return nullptr;
    return HandleParsingIndexToHandle(ShellLibTextToUint64(call.Argument(index), true).ValueOr(0));
  };
  return {handle(0), handle(1), handle(2)};
}

Result<AsciiString> LanguageOption(Invocation& call) {
  const TextView language = TRY(call.CheckedValue(u"-l")).value_or(u"");
  if (!FitsInBytes(language)) return call.Fail(SHELL_INVALID_PARAMETER, msg::kBadValue, language, u"-l");
  return ToAscii(language);
}

Result<void> CommandStatusOf(EFI_STATUS status) {
  const bool is_kept = !EFI_ERROR(status) || status == EFI_SECURITY_VIOLATION || status == EFI_INVALID_PARAMETER;
  return is_kept ? status : EFI_NOT_FOUND;
}

Result<String> TextOr(Result<String> text, TextView fallback) {
  if (text || text.Status() == EFI_OUT_OF_RESOURCES) return text;
  return String::Copy(fallback);
}

Abilities AbilitiesOf(HandleList drivers) {
  Abilities abilities;
  for (EFI_HANDLE driver : drivers) {
    abilities.configuration |= Configuration::IsOn(driver);
    abilities.diagnostics |= Diagnostics::IsOn(driver);
  }
  return abilities;
}

ControllerKind KindOf(const HandleRelations& relations, EFI_HANDLE controller) {
  if (relations.ParentsOf(controller).empty()) return ControllerKind::kRoot;
  return relations.ChildrenOf(controller).empty() ? ControllerKind::kDevice : ControllerKind::kBus;
}

}  // namespace shell::driver1
