// echo: prints its words, or says whether scripts show their lines.
#include "lib/shell/command.h"
#include "shell/commands/console/messages.h"
#include "shell/core/state/script_stack.h"

namespace shell::level3 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-on"}, {u"-off"}};

Result<void> PrintWords(std::span<const TextView> words) {
  String line = TRY(String::Copy(words.front()));
  for (const TextView word : words.subspan(1)) TRY(StrAppendFormat(line, u" %s", word));
  ShellLibPrint(u"%s\r\n", line);
  return {};
}

Result<void> EchoCommandMain(Invocation& call) {
  if (call.Has(u"-on") || call.Has(u"-off")) {
    ShellCommandSetEcho(call.Has(u"-on"));
    return {};
  }
  if (!call.Arguments().empty()) return PrintWords(call.Arguments());
  call.Print(ShellCommandGetEcho() ? msg::kEchoIsOn : msg::kEchoIsOff);
  return {};
}

}  // namespace

extern constexpr Command kEcho = {
    .name = u"echo",
    .run = EchoCommandMain,
    .help = msg::kEchoHelp,
    .options = kOptions,
    .syntax = CommandSyntax::kOptionsAndNumbers,
    .affects_last_error = false,
};

}  // namespace shell::level3
