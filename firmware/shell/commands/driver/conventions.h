// What the commands of the set do alike: handle numbers, the "-l" language, and the status of a service as their own.
#pragma once

#include "lib/shell/command.h"
#include "shell/commands/driver/messages.h"
#include "shell/handles/index.h"
#include "shell/handles/relations.h"

namespace shell::driver1 {

// 0 for null.
inline UINTN NumberOf(EFI_HANDLE handle) { return HandleParsingHandleToIndex(handle); }

// The handle whose number, in hexadecimal, an argument gives; null where there is no such argument. A word that names
// no handle is a failure, which has been announced under the command's name or else under `speaker`.
Result<EFI_HANDLE> HandleArgument(Invocation& call, size_t index, TextView speaker = {});
// The first three arguments as a driver, a controller and a child.
Result<DriverTarget> TargetArguments(Invocation& call);
// The same, where a word that names no handle counts as not given.
DriverTarget TargetArgumentsOrNone(const Invocation& call);

// Empty without "-l". A failure has been announced.
Result<AsciiString> LanguageOption(Invocation& call);

// A violation of security and an invalid parameter stay what they are; any other failure is "not found".
Result<void> CommandStatusOf(EFI_STATUS status);

// A text that could not be had becomes `fallback`, unless memory was all that it lacked.
Result<String> TextOr(Result<String> text, TextView fallback);

// What the drivers of a controller can do.
struct Abilities {
  bool configuration = false;
  bool diagnostics = false;
};
Abilities AbilitiesOf(HandleList drivers);

enum class ControllerKind : UINT8 { kRoot, kBus, kDevice };
ControllerKind KindOf(const HandleRelations& relations, EFI_HANDLE controller);

}  // namespace shell::driver1
