#include "shell/core/line/redirection.h"

#include "lib/base/tables.h"
#include "lib/base/text.h"
#include "lib/shell/paths.h"
#include "shell/core/state/core_state.h"
#include "shell/core/state/variables.h"

namespace shell {
namespace {

using Kind = RedirectionTarget::Kind;

Result<ConsoleInput> CreateConsole(FileRef file, EFI_SIMPLE_TEXT_INPUT_PROTOCOL* /*real_console*/) {
  return ShellFileConInCreate(file);
}
Result<ConsoleOutput> CreateConsole(FileRef file, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* real_console) {
  return ShellFileConOutCreate(file, real_console != nullptr ? real_console : gST->ConOut);
}
void CloseConsole(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* console) { ShellFileConInClose(console); }
void CloseConsole(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* console) { ShellFileConOutClose(console); }

bool AreSame(const RedirectionTarget& first, const RedirectionTarget& second) {
  if (!first || first.kind != second.kind) return false;
  if (EqualsNoCase(first.name, second.name)) return true;
  if (first.kind == Kind::kVariable || first.name == kNulFileName || second.name == kNulFileName) return false;
  const Result<Location> first_place = Location::Find(first.name);
  const Result<Location> second_place = Location::Find(second.name);
  return first_place && second_place && first_place->IsSameAs(*second_place);
}

Result<bool> ShellFileIsUcs2(FileRef file) {
  CHAR16 first = 0;
  return TRY(file.Read(MutableBytesOf(first))) == sizeof(first) && first == kByteOrderMark;
}

// What the check of an output target found. What it opened to append to is the file that the redirection takes, so
// that it is opened, and looked at for an interrupted replacement, once.
struct CheckedOutput {
  bool may_write = false;
  std::optional<AppendedFile> appended;
};

// A directory is no target, and appending must not mix encodings.
Result<bool> MayWriteTo(FileRef file, const FileInfo& info, const RedirectionTarget& target) {
  if (info.IsDirectory()) return false;
  if (!target.appends || info->FileSize == 0) return true;
  return TRY(ShellFileIsUcs2(file)) == (target.encoding == TextEncoding::kUcs2);
}

Result<CheckedOutput> CheckOutputFile(const RedirectionTarget& target) {
  if (target.name == kNulFileName) return CheckedOutput{.may_write = true};
  if (target.name.starts_with(u'>')) return CheckedOutput{};
  if (target.appends) {
    // A file that does not open for writing is looked at as any other target, and refused later by that open.
    Result<ShellFile> file = ShellLibOpenFileByName(target.name, kFileReadWrite);
    if (file.Status() == EFI_NOT_FOUND) return CheckedOutput{.may_write = true};
    if (file) {
      const FileInfo info = TRY(file->Info());
      if (!TRY(MayWriteTo(*file, info, target))) return CheckedOutput{};
      return CheckedOutput{.may_write = true, .appended = AppendedFile{*std::move(file), info->FileSize}};
    }
  }
  const Result<ShellFile> file = ShellLibOpenFileByName(target.name);
  if (file.Status() == EFI_NOT_FOUND) return CheckedOutput{.may_write = true};
  TRY(file.Status());
  return CheckedOutput{.may_write = TRY(MayWriteTo(*file, TRY(file->Info()), target))};
}

Result<CheckedOutput> CheckOutput(const RedirectionTarget& target) {
  if (target.kind == Kind::kFile) return CheckOutputFile(target);
  return CheckedOutput{.may_write = !target || (ShellEnvIsVolatile(target.name) && !ShellEnvIsReadOnly(target.name))};
}

bool IsAllowed(const RedirectedCommand& line, SPLIT_LIST pipes) {
  if (AreSame(line.error, line.output) || AreSame(line.error, line.input) || AreSame(line.output, line.input)) {
    return false;
  }
  if ((pipes.SplitStdIn && line.input) || (pipes.SplitStdOut && line.output)) return false;
  // Reconnecting everything would take the volume away under the open file.
  return !((line.output || line.error) && line.command.contains(u"connect -r"));
}

Result<ShellFile> Encoded(ShellFile file, TextEncoding encoding) {
  if (encoding == TextEncoding::kUcs2) return file;
  return ShellFile(TRY(ShellAsciiFileCreate(File(file.Release()))).Release());
}

Result<ShellFile> OpenVariable(TextView name) { return ShellFile(TRY(ShellVariableFileCreate(name)).Release()); }

Result<ShellFile> OpenInput(const RedirectionTarget& target) {
  if (target.kind == Kind::kVariable) {
    if (ShellEnvCacheGet(target.name) == nullptr) return Error(EFI_INVALID_PARAMETER);
    return OpenVariable(target.name);
  }
  // Standard input itself has an owner already.
  if (target.name == u">i") return Error(EFI_INVALID_PARAMETER);
  ShellFile file = TRY(ShellLibOpenFileByName(target.name));
  if (const Result<FileInfo> info = file.Info(); info && info->IsDirectory()) return Error(EFI_INVALID_PARAMETER);
  return Encoded(std::move(file), target.encoding);
}

Result<AppendedFile> OpenAppended(const RedirectionTarget& target, OutputFile& output) {
  Result<ShellFile> opened = ShellLibOpenFileByName(target.name, kFileReadWrite);
  if (opened.Status() == EFI_NOT_FOUND) {
    opened = ShellLibOpenFileByName(target.name, kFileCreate);
    output.is_new = opened.Ok();
  }
  ShellFile file = TRY(std::move(opened));
  const UINT64 size = TRY(file.Info())->FileSize;
  return AppendedFile{std::move(file), size};
}

// Output replaces a file only once it is whole, keeping the file's attributes, and is appended only all of it, so that
// a failure or a full volume leaves the file as it was. `appended` is the file that the check opened, if any.
Result<ShellFile> OpenOutputFile(const RedirectionTarget& target, std::optional<AppendedFile> appended,
                                 OutputFile& output) {
  if (target.name == kNulFileName) return ShellFile(ShellNulFile());
  File file;
  if (!target.appends) {
    Result<FileReplacement> replacement = FileReplacement::Begin(target.name, FileReplacement::Attributes::kKept);
    if (replacement.Status() == EFI_NO_MAPPING) return Error(EFI_NOT_FOUND);
    file = TRY(ShellReplacingFileCreate(TRY(std::move(replacement))));
  } else {
    AppendedFile opened = appended ? *std::move(appended) : TRY(OpenAppended(target, output));
    file = TRY(ShellAppendingFileCreate(std::move(opened.file), opened.size));
  }
  output.file = file.Get();
  if (target.encoding == TextEncoding::kUcs2 && TRY(file.Tell()) == 0) TRY(file.Write(BytesOf(kByteOrderMark)));
  return Encoded(ShellFile(file.Release()), target.encoding);
}

Result<ShellFile> OpenOutput(const RedirectionTarget& target, std::optional<AppendedFile> appended,
                             OutputFile& output) {
  if (target.kind == Kind::kFile) return OpenOutputFile(target, std::move(appended), output);
  return OpenVariable(target.name);
}

// The output file is noted only once the stream owns it.
template <typename Console>
Result<void> ConnectOutput(RedirectedStream<Console>& stream, const RedirectionTarget& target,
                           std::optional<AppendedFile> appended, OutputFile& output) {
  OutputFile opened;
  Result<ShellFile> file = OpenOutput(target, std::move(appended), opened);
  output.is_new = opened.is_new;
  output.name = target.name;
  TRY(stream.Connect(TRY(std::move(file))));
  output.file = opened.file;
  return {};
}

Result<void> EmptyVariable(const RedirectionTarget& target) {
  if (target.kind != Kind::kVariable || target.appends) return {};
  const Result<void> emptied = ShellEnvStore(target.name, {}, true);
  return emptied.Status() == EFI_NOT_FOUND ? Result<void>() : emptied;
}

}  // namespace

template <typename Console>
Result<void> RedirectedStream<Console>::Connect(ShellFile file) {
  const ConsoleDevice<Console> device = TRY(CreateConsole(file, console_));
  file_ = std::move(file);
  file_console_ = device.protocol;
  handle_ = file_.Get();
  saved_console_ = {std::exchange(console_, device.protocol), std::exchange(console_handle_, device.handle)};
  ShellUpdateSystemTableCrc();
  return {};
}

template <typename Console>
void RedirectedStream<Console>::Restore() {
  handle_ = saved_handle_;
  if (file_console_ == nullptr) return;
  console_ = saved_console_.protocol;
  console_handle_ = saved_console_.handle;
  ShellUpdateSystemTableCrc();
  CloseConsole(std::exchange(file_console_, nullptr));
  file_ = {};
}

template class RedirectedStream<EFI_SIMPLE_TEXT_INPUT_PROTOCOL>;
template class RedirectedStream<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL>;

ScopedRedirection::ScopedRedirection(EFI_SHELL_PARAMETERS_PROTOCOL& parameters)
    : input_(parameters.StdIn, gST->ConIn, gST->ConsoleInHandle),
      output_(parameters.StdOut, gST->ConOut, gST->ConsoleOutHandle),
      error_(parameters.StdErr, gST->StdErr, gST->StandardErrorHandle) {}

Result<void> ScopedRedirection::ShellRedirectStdHandles(const RedirectedCommand& command, SPLIT_LIST pipes) {
  if (command.input || command.output || command.error) {
    if (!IsAllowed(command, pipes)) return Error(EFI_INVALID_PARAMETER);
    CheckedOutput checked_output = TRY(CheckOutput(command.output));
    if (!checked_output.may_write) return Error(EFI_INVALID_PARAMETER);
    CheckedOutput checked_error = TRY(CheckOutput(command.error));
    if (!checked_error.may_write) return Error(EFI_INVALID_PARAMETER);
    if (const Result<void> opened =
            OpenTargets(command, std::move(checked_error.appended), std::move(checked_output.appended));
        !opened) {
      // Best effort: nothing of what the line wrote or created is of use. An old file that it was to replace has not
      // been touched.
      for (const OutputFile& output : {error_file_, output_file_}) {
        if (output.file != nullptr) ShellOutputFileDiscard(output.file);
      }
      Restore();
      if (error_file_.is_new) Ignore(ShellLibDeleteFileByName(command.error.name));
      if (output_file_.is_new) Ignore(ShellLibDeleteFileByName(command.output.name));
      output_file_ = error_file_ = {};
      return opened;
    }
  }
  if (pipes.SplitStdIn) input_.ConnectPipe(pipes.SplitStdIn);
  if (pipes.SplitStdOut) output_.ConnectPipe(pipes.SplitStdOut);
  return {};
}

Result<void> ScopedRedirection::OpenTargets(const RedirectedCommand& command, std::optional<AppendedFile> error,
                                            std::optional<AppendedFile> output) {
  if (command.input) TRY(input_.Connect(TRY(OpenInput(command.input))));
  if (command.error) TRY(ConnectOutput(error_, command.error, std::move(error), error_file_));
  if (command.output) TRY(ConnectOutput(output_, command.output, std::move(output), output_file_));
  TRY(EmptyVariable(command.error));
  return EmptyVariable(command.output);
}

Result<void> ScopedRedirection::Finish() {
  Result<void> finished;
  bool drops[2] = {};
  OutputFile* const outputs[] = {&error_file_, &output_file_};
  for (size_t i = 0; i < std::size(outputs); ++i) {
    if (outputs[i]->file == nullptr) continue;
    const Result<void> one = ShellOutputFileFinish(std::exchange(outputs[i]->file, nullptr));
    drops[i] = !one && outputs[i]->is_new;
    if (finished) finished = one;
  }
  Restore();
  // A file that the line created for output that it could not write is of no use.
  for (size_t i = 0; i < std::size(outputs); ++i) {
    if (drops[i]) Ignore(ShellLibDeleteFileByName(outputs[i]->name));
  }
  return finished;
}

void ScopedRedirection::Restore() {
  output_.Restore();
  error_.Restore();
  input_.Restore();
}

}  // namespace shell
