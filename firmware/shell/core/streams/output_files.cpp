// The files behind a redirected output, which change their file only by whole output.

#include "shell/core/streams/shell_file.h"
#include "shell/core/streams/shell_files.h"

namespace shell {
namespace {

// The first failure of a write refuses the writes after it, so that the output has no gaps, and is the failure of
// the whole.
class SHELL_OUTPUT_FILE : public ShellFileObject {
 public:
  virtual Result<void> Finish() = 0;
  void Discard() {
    if (failure_ == EFI_SUCCESS) failure_ = EFI_ABORTED;
    Ignore(Finish());
  }

 protected:
  virtual FileRef Target() = 0;

  Result<void> OnWrite(ByteSpan bytes) override {
    if (failure_ == EFI_SUCCESS) failure_ = Target().Write(bytes).Status();
    return failure_;
  }
  Result<UINT64> OnTell() override { return Target().Tell(); }
  Result<void> OnSeek(UINT64 position) override { return Target().Seek(position); }
  EFI_FILE_PROTOCOL* Underlying() override { return Target().Get(); }

  EFI_STATUS failure_ = EFI_SUCCESS;
};

// New contents gather beside the file and take its place at Finish.
class SHELL_REPLACING_FILE final : public SHELL_OUTPUT_FILE {
 public:
  using ShellFileObject::Create;

  explicit SHELL_REPLACING_FILE(FileReplacement replacement) : replacement_(std::move(replacement)) {}

  Result<void> Finish() override {
    TRY(failure_);
    return replacement_.Commit();
  }

 private:
  FileRef Target() override { return replacement_.Contents(); }

  FileReplacement replacement_;  // without a Commit, its destructor takes the new contents away
};

// What could not all be appended is taken off again.
class SHELL_APPENDING_FILE final : public SHELL_OUTPUT_FILE {
 public:
  using ShellFileObject::Create;

  SHELL_APPENDING_FILE(ShellFile file, UINT64 size) : file_(std::move(file)), size_(size) {}

  Result<void> Finish() override {
    if (failure_ == EFI_SUCCESS) return file_.Flush();
    if (Result<FileInfo> info = file_.Info()) {
      (*info)->FileSize = size_;
      Ignore(file_.SetInfo(*info));
    }
    return failure_;
  }

 private:
  FileRef Target() override { return file_; }
  Result<void> OnClose() override { return file_.Close(); }

  ShellFile file_;
  UINT64 size_;
};

}  // namespace

Result<File> ShellReplacingFileCreate(FileReplacement replacement) {
  return SHELL_REPLACING_FILE::Create<SHELL_REPLACING_FILE>(std::move(replacement));
}

Result<File> ShellAppendingFileCreate(ShellFile file, UINT64 size) {
  TRY(file.Seek(size));
  return SHELL_APPENDING_FILE::Create<SHELL_APPENDING_FILE>(std::move(file), size);
}

Result<void> ShellOutputFileFinish(EFI_FILE_PROTOCOL* file) { return static_cast<SHELL_OUTPUT_FILE*>(file)->Finish(); }

void ShellOutputFileDiscard(EFI_FILE_PROTOCOL* file) { static_cast<SHELL_OUTPUT_FILE*>(file)->Discard(); }

}  // namespace shell
