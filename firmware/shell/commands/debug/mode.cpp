// mode: lists the console's text modes, or switches to one.

#include "lib/base/tables.h"
#include "lib/shell/command.h"
#include "shell/commands/debug/messages.h"

namespace shell::debug1 {
namespace {

struct TextSize {
  UINTN columns;
  UINTN rows;
  bool operator==(const TextSize&) const = default;
};

// None for a mode that the console does not support.
std::optional<TextSize> SizeOfMode(INT32 mode) {
  TextSize size = {};
  if (EFI_ERROR(gST->ConOut->QueryMode(gST->ConOut, mode, &size.columns, &size.rows))) return std::nullopt;
  return size;
}

void ListModes(const Invocation& call) {
  call.Print(msg::kModeListHeader);
  for (INT32 mode = 0; mode < gST->ConOut->Mode->MaxMode; ++mode) {
    if (const std::optional<TextSize> size = SizeOfMode(mode)) {
      call.Print(msg::kModeListRow, size->columns, size->rows, mode == gST->ConOut->Mode->Mode ? u'*' : u' ');
    }
  }
}

Result<void> SwitchMode(Invocation& call) {
  const Result<UINT64> columns = call.Number(call.Argument(0));
  const Result<UINT64> rows = call.Number(call.Argument(1));
  for (INT32 mode = 0; columns && rows && mode < gST->ConOut->Mode->MaxMode; ++mode) {
    if (SizeOfMode(mode) != TextSize{*columns, *rows}) continue;
    if (EFI_ERROR(gST->ConOut->SetMode(gST->ConOut, mode))) return call.Fail(SHELL_DEVICE_ERROR, msg::kModeNotChanged);
    return {};
  }
  return call.Fail(SHELL_INVALID_PARAMETER, msg::kNoMatchingMode);
}

Result<void> ModeCommandMain(Invocation& call) {
  if (call.Arguments().size() == 1) return call.TooFewArguments();
  if (call.Arguments().size() == 2) return SwitchMode(call);
  ListModes(call);
  return {};
}

}  // namespace

extern constexpr Command kMode = {
    .name = u"mode", .run = ModeCommandMain, .help = msg::kModeHelp, .arguments = AtMost(2)};

}  // namespace shell::debug1
