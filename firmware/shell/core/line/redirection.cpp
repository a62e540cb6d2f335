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

// A directory is no target, and appending must not mix encodings.
Result<bool> MayWriteFile(const RedirectionTarget& target) {
  if (target.name == kNulFileName) return true;
  if (target.name.starts_with(u'>')) return false;
  const Result<ShellFile> file = ShellLibOpenFileByName(target.name);
  if (file.Status() == EFI_NOT_FOUND) return true;
  TRY(file.Status());
  const FileInfo info = TRY(file->Info());
  if (info.IsDirectory()) return false;
  if (!target.appends || info->FileSize == 0) return true;
  return TRY(ShellFileIsUcs2(*file)) == (target.encoding == TextEncoding::kUcs2);
}

Result<bool> MayWrite(const RedirectionTarget& target) {
  if (target.kind == Kind::kFile) return MayWriteFile(target);
  return !target || (ShellEnvIsVolatile(target.name) && !ShellEnvIsReadOnly(target.name));
}

Result<bool> IsAllowed(const RedirectedCommand& line, SPLIT_LIST pipes) {
  if (AreSame(line.error, line.output) || AreSame(line.error, line.input) || AreSame(line.output, line.input)) {
    return false;
  }
  if ((pipes.SplitStdIn && line.input) || (pipes.SplitStdOut && line.output)) return false;
  // Reconnecting everything would take the volume away under the open file.
  if ((line.output || line.error) && line.command.contains(u"connect -r")) return false;
  return TRY(MayWrite(line.output)) && TRY(MayWrite(line.error));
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

Result<ShellFile> OpenOutputFile(const RedirectionTarget& target, OldContents& old) {
  if (target.name == kNulFileName) return ShellFile(ShellNulFile());
  Result<ShellFile> file = ShellLibOpenFileByName(target.name, kFileReadWrite);
  if (file.Status() == EFI_NOT_FOUND) {
    file = ShellLibOpenFileByName(target.name, kFileCreate);
    old.is_new = file.Status() == EFI_SUCCESS;
  }
  TRY(file.Status());
  const bool is_ucs2 = target.encoding == TextEncoding::kUcs2;
  if (old.is_new) {
    if (is_ucs2) TRY(file->Write(BytesOf(kByteOrderMark)));
  } else if (!target.appends) {
    TRY(old.Prepare(*file, is_ucs2));
  } else if (const UINT64 size = TRY(ShellLibGetFileSize(*file)); size != 0) {
    TRY(file->Seek(size));
  } else if (is_ucs2) {
    TRY(file->Write(BytesOf(kByteOrderMark)));
  }
  return Encoded(*std::move(file), target.encoding);
}

Result<ShellFile> OpenOutput(const RedirectionTarget& target, OldContents& old) {
  if (target.kind == Kind::kFile) return OpenOutputFile(target, old);
  return OpenVariable(target.name);
}

// Some file systems can't shrink a file. There the old file goes and a new one takes its place, which needs memory
// once the old contents are gone.
template <typename Console>
Result<void> EmptyTarget(RedirectedStream<Console>& stream, OldContents& contents, const RedirectionTarget& target) {
  if (target.kind == Kind::kVariable) {
    if (target.appends) return {};
    const Result<void> emptied = ShellEnvStore(target.name, {}, true);
    return emptied.Status() == EFI_NOT_FOUND ? Result<void>() : emptied;
  }
  const Result<void> emptied = contents.Discard();
  if (emptied.Status() != EFI_ACCESS_DENIED && emptied.Status() != EFI_UNSUPPORTED) return emptied;
  stream.Restore();
  TRY(ShellLibDeleteFileByName(target.name));
  return stream.Connect(TRY(OpenOutput(target, contents)));
}

}  // namespace

Result<void> OldContents::Prepare(FileRef file, bool starts_with_mark) {
  FileInfo info = TRY(file.Info());
  info->FileSize = 0;
  file_ = file;
  emptied_info_ = std::move(info);
  starts_with_mark_ = starts_with_mark;
  return {};
}

Result<void> OldContents::Discard() {
  if (!emptied_info_) return {};
  const std::optional<FileInfo> emptied = std::exchange(emptied_info_, std::nullopt);
  TRY(file_.SetInfo(*emptied));
  TRY(file_.Seek(0));
  if (starts_with_mark_) TRY(file_.Write(BytesOf(kByteOrderMark)));
  return {};
}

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
    if (!TRY(IsAllowed(command, pipes))) return Error(EFI_INVALID_PARAMETER);
    if (const Result<void> opened = OpenTargets(command); !opened) {
      output_.Restore();
      error_.Restore();
      input_.Restore();
      // Best effort: what the line created is of no use. An old file was not touched.
      if (error_contents_.is_new) Ignore(ShellLibDeleteFileByName(command.error.name));
      if (output_contents_.is_new) Ignore(ShellLibDeleteFileByName(command.output.name));
      return opened;
    }
  }
  if (pipes.SplitStdIn) input_.ConnectPipe(pipes.SplitStdIn);
  if (pipes.SplitStdOut) output_.ConnectPipe(pipes.SplitStdOut);
  return {};
}

Result<void> ScopedRedirection::OpenTargets(const RedirectedCommand& command) {
  if (command.input) TRY(input_.Connect(TRY(OpenInput(command.input))));
  if (command.error) TRY(error_.Connect(TRY(OpenOutput(command.error, error_contents_))));
  if (command.output) TRY(output_.Connect(TRY(OpenOutput(command.output, output_contents_))));
  if (command.error) TRY(EmptyTarget(error_, error_contents_, command.error));
  if (command.output) TRY(EmptyTarget(output_, output_contents_, command.output));
  return {};
}

}  // namespace shell
