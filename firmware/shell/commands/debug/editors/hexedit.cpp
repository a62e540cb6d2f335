// hexedit: the full-screen editor of a file's bytes, of disk blocks and of memory.

#include "lib/shell/numbers.h"
#include "shell/commands/debug/editors/files.h"
#include "shell/commands/debug/editors/hex_editor.h"
#include "shell/commands/debug/messages.h"

namespace shell::debug1 {
namespace {

using editors::HexSource;

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-f"}, {u"-d"}, {u"-m"}};

Result<void> ExpectArguments(Invocation& call, size_t count) {
  if (call.Arguments().size() < count) return call.TooFewArguments();
  if (call.Arguments().size() > count) return call.TooManyArguments();
  return {};
}

Result<HexSource> ChooseDisk(Invocation& call) {
  TRY(ExpectArguments(call, 3));
  const Result<UINTN> first = ShellLibTextToUintn(call.Argument(1));
  const Result<UINTN> count = ShellLibTextToUintn(call.Argument(2));
  if (!first || !count) return call.MissingValue(u"-d");
  String name = TRY(String::Copy(call.Argument(0)));
  return HexSource{.kind = editors::HexDiskBuffer, .name = std::move(name), .start = *first, .count = *count};
}

Result<HexSource> ChooseMemory(Invocation& call) {
  TRY(ExpectArguments(call, 2));
  const UINT64 address = TRY(call.Number(call.Argument(0)));
  const UINT64 size = TRY(call.Number(call.Argument(1)));
  if (size == 0 || size - 1 > UINT64_MAX - address) return call.InvalidArgument(call.Argument(1));
  return HexSource{.kind = editors::HexMemoryBuffer, .start = address, .count = size};
}

Result<HexSource> ChooseNamedFile(Invocation& call) {
  TRY(ExpectArguments(call, 1));
  if (!editors::EditFileNameAllowed(call.Argument(0))) return call.InvalidArgument(call.Argument(0));
  String name = TRY(String::Copy(call.Argument(0)));
  return HexSource{.name = std::move(name)};
}

Result<HexSource> ChooseNewFile(Invocation& call) {
  if (!ShellLibGetCurDir()) return call.Fail(SHELL_NOT_FOUND, msg::kHexeditNoDirectory);
  Result<String> name = editors::FirstFreeNewFileName(u"bin");
  if (!name) return call.FailPlain(SHELL_UNSUPPORTED, msg::kHexeditUnknown);
  return HexSource{.name = *std::move(name)};
}

// The flags are tried in turn, and then the words alone, until one of them names a source. Each that fails says why,
// and the command then fails with the last of them, even when a later one names a source.
Result<HexSource> ChooseSource(Invocation& call) {
  constexpr struct {
    TextView flag;
    Result<HexSource> (*choose)(Invocation&);
  } kWays[] = {{u"-d", ChooseDisk}, {u"-f", ChooseNamedFile}, {u"-m", ChooseMemory}};
  std::optional<HexSource> source;
  std::optional<Error> failure;
  const auto attempt = [&](Result<HexSource> chosen) -> Result<void> {
    if (chosen) {
      source = *std::move(chosen);
    } else if (chosen.Status() == EFI_OUT_OF_RESOURCES) {
      return Error(EFI_OUT_OF_RESOURCES);
    } else {
      failure = Error(chosen.Status());
    }
    return {};
  };
  for (const auto& [flag, choose] : kWays) {
    if (!source && call.Has(flag)) TRY(attempt(choose(call)));
  }
  if (!source) TRY(attempt(call.Arguments().empty() ? ChooseNewFile(call) : ChooseNamedFile(call)));
  if (failure || !source) return failure.value_or(Error(EFI_NOT_FOUND));
  if (source->kind == editors::HexFileBuffer && !ShellLibGetCurDir()) {
    return call.Fail(SHELL_INVALID_PARAMETER, msg::kHexeditNoDirectory);
  }
  return *std::move(source);
}

Result<void> HexEditCommandMain(Invocation& call) {
  HexSource source = TRY(ChooseSource(call));
  editors::HexEditor editor(call);
  if (!editor.Start()) {
    call.Print(msg::kEditorNoScreen);
    call.Print(msg::kHexeditInitFailed);
    return call.FailPlain(SHELL_UNSUPPORTED, msg::kHexeditUnknown);
  }
  Result<void> outcome = editor.Load(std::move(source));
  if (outcome) outcome = editor.Run();
  editor.Finish();
  if (outcome) return {};
  if (outcome.Status() == EFI_OUT_OF_RESOURCES) return call.Fail(SHELL_UNSUPPORTED, msg::kOutOfMemory);
  if (editor.LastMessage().empty()) return call.FailPlain(SHELL_UNSUPPORTED, msg::kHexeditUnknown);
  return call.FailPlain(SHELL_UNSUPPORTED, msg::kHexeditFailed, editor.LastMessage());
}

}  // namespace

extern constexpr Command kHexEdit = {
    .name = u"hexedit", .run = HexEditCommandMain, .help = msg::kHexeditHelp, .options = kOptions};

}  // namespace shell::debug1
