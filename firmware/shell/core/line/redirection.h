// Connecting a command's standard handles, and the system table's consoles, to files, variables and pipes.
#pragma once

#include <optional>

#include "lib/shell/files.h"
#include "shell/core/line/operators.h"
#include "shell/core/streams/file_consoles.h"

namespace shell {

// The ends of the pipes on either side of a command. They stay the pipeline's.
struct SPLIT_LIST {
  FileRef SplitStdIn;
  FileRef SplitStdOut;
};

// One standard handle with its console. Whatever it changes, it puts back at its end.
template <typename Console>
class RedirectedStream {
 public:
  RedirectedStream(SHELL_FILE_HANDLE& handle, Console*& console, EFI_HANDLE& console_handle)
      : handle_(handle), console_(console), console_handle_(console_handle), saved_handle_(handle) {}
  RedirectedStream(const RedirectedStream&) = delete;
  ~RedirectedStream() { Restore(); }

  // A pipe replaces the handle alone.
  void ConnectPipe(FileRef pipe) { handle_ = pipe.Get(); }
  Result<void> Connect(ShellFile file);
  void Restore();

 private:
  SHELL_FILE_HANDLE& handle_;
  Console*& console_;
  EFI_HANDLE& console_handle_;

  SHELL_FILE_HANDLE saved_handle_;
  ConsoleDevice<Console> saved_console_;
  ShellFile file_;
  Console* file_console_ = nullptr;
};

// A redirection's output file (shell_files.h), which it finishes after the command.
struct OutputFile {
  EFI_FILE_PROTOCOL* file = nullptr;  // owned by the stream
  bool is_new = false;                // appending created it
  TextView name;                      // in the command's line
};

// An existing file that a redirection appends to, opened for that while its target was checked, with its size then.
struct AppendedFile {
  ShellFile file;
  UINT64 size = 0;
};

// The redirections of one command, in force for a scope.
class ScopedRedirection {
 public:
  explicit ScopedRedirection(EFI_SHELL_PARAMETERS_PROTOCOL& parameters);

  // EFI_INVALID_PARAMETER for targets that clash, with each other or with a pipe, or that must not be written. No
  // target is emptied before all are checked and open. After a failure nothing is redirected.
  Result<void> ShellRedirectStdHandles(const RedirectedCommand& command, SPLIT_LIST pipes);

  // After the command: puts its output in place, if it was all written, and the standard handles back. The first
  // failure of an output file, which is then left as it was.
  Result<void> Finish();

 private:
  // `error` and `output` are the files that the targets' check opened to append to, if any.
  Result<void> OpenTargets(const RedirectedCommand& command, std::optional<AppendedFile> error,
                           std::optional<AppendedFile> output);
  void Restore();

  RedirectedStream<EFI_SIMPLE_TEXT_INPUT_PROTOCOL> input_;
  RedirectedStream<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL> output_;
  RedirectedStream<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL> error_;
  OutputFile output_file_;
  OutputFile error_file_;
};

}  // namespace shell
