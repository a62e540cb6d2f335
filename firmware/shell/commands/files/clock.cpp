#include "shell/commands/files/clock.h"

#include "lib/base/number.h"
#include "lib/base/tables.h"
#include "lib/base/text.h"
#include "shell/commands/files/messages.h"
#include "shell/commands/files/names.h"

namespace shell::level2 {

Result<EFI_TIME> ReadClock(Invocation& call) {
  EFI_TIME time = {};
  const EFI_STATUS status = gRT->GetTime(&time, nullptr);
  if (EFI_ERROR(status)) return call.Fail(SHELL_DEVICE_ERROR, msg::kFunctionFailed, u"gRT->GetTime", status);
  return time;
}

Result<void> SetClock(Invocation& call, Result<EFI_TIME> time, TextView word) {
  if (!time || EFI_ERROR(gRT->SetTime(&*time))) return call.InvalidArgument(word);
  return {};
}

Result<std::array<UINT16, 3>> ParseClockFields(TextView text, CHAR16 separator, size_t least, size_t most) {
  std::array<UINT16, 3> fields = {};
  size_t count = 0;
  for (const TextView digits : Split(text, separator)) {
    if (count == most) return Error(EFI_INVALID_PARAMETER);
    // A last field that could be left out may be empty too.
    fields[count] = digits.empty() && count >= least ? 0 : static_cast<UINT16>(TRY(ParseDecimal(digits, UINT16_MAX)));
    ++count;
  }
  if (count < least) return Error(EFI_INVALID_PARAMETER);
  return fields;
}

Result<UINT8> Narrow(UINT16 field) {
  if (field > UINT8_MAX) return Error(EFI_INVALID_PARAMETER);
  return field;
}

bool NamesLocalTime(TextView word) { return !word.empty() && !Level2FirstCaseMismatch(word, u"_local", word.size()); }

}  // namespace shell::level2
