// unload: takes a driver's image out of memory.

#include "lib/base/tables.h"
#include "shell/commands/driver/conventions.h"
#include "shell/dumps/dumps.h"
#include "uefi/loaded_image.h"

namespace shell::driver1 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-n"}, {u"-v"}, {u"-verbose"}};

void UnloadShowImageInfo(EFI_HANDLE image) {
  if (const Result<String> text = HandleParsingDumpProtocol(image, EFI_LOADED_IMAGE_PROTOCOL_GUID, true)) {
    ShellLibPrint(u"%s", *text);
  }
}

Result<void> UnloadCommandMain(Invocation& call) {
  EFI_HANDLE image = TRY(HandleArgument(call, 0));
  const UINTN number = NumberOf(image);
  if (call.Has(u"-v") || call.Has(u"-verbose")) UnloadShowImageInfo(image);
  if (!call.Has(u"-n")) {
    call.Print(msg::kUnloadQuestion, number);
    const Result<SHELL_PROMPT_ANSWER> answer = ShellLibPromptUser(PromptYesNo);
    if (!answer || *answer != PromptAnswerYes) return CommandStatusOf(answer.Status());
  }
  const EFI_STATUS status = gBS->UnloadImage(image);
  call.Print(msg::kHandleResult, u"Unload", number, status);
  return CommandStatusOf(status);
}

}  // namespace

extern constexpr Command kUnload = {.name = u"unload",
                                    .run = UnloadCommandMain,
                                    .help = msg::kUnloadHelp,
                                    .options = kOptions,
                                    .arguments = Exactly(1)};

}  // namespace shell::driver1
