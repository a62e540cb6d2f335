// The standard streams of the console, and NUL.

#include "lib/base/tables.h"
#include "shell/core/console/line_editor.h"
#include "shell/core/console/output.h"
#include "shell/core/state/core_state.h"
#include "shell/core/streams/shell_file.h"
#include "shell/core/streams/shell_files.h"

namespace shell {
namespace {

class StandardInput final : public ShellFileObject {
  EFI_STATUS OnRead(UINTN& size, void* buffer) override {
    // Room for one character and the NUL behind it.
    constexpr UINTN kSmallestBuffer = 2 * sizeof(CHAR16);
    if (size < kSmallestBuffer) {
      size = kSmallestBuffer;
      return EFI_BUFFER_TOO_SMALL;
    }
    // One character is held back for the NUL: a buffer of 10 bytes asks for at most 4 characters.
    const Result<String> line = ShellStdInRead(size / sizeof(CHAR16) - 1);
    const ByteSpan text = line ? BytesOf(*line) : ByteSpan();
    // Must come before CopyOut, which shrinks the size to the text alone. For "ab" the NUL lands
    // at offset 4 and the size becomes 4, so the NUL is not counted. After a failed read the text
    // is empty, and the buffer starts with the NUL.
    WriteAt(MutableBytesAt(buffer, size), text.size(), CHAR_NULL);
    CopyOut(text, size, buffer);
    return line.Status();
  }
};

class StandardOutput final : public ShellFileObject {
  Result<void> OnWrite(ByteSpan text) override {
    if (ShellHasOption(StartupOption::kNoConsoleOut)) return EFI_UNSUPPORTED;
    // A write shorter than one character reads as 0 here and passes unchanged.
    if (ReadAt<CHAR16>(text).ValueOr(0) == kByteOrderMark) text = text.subspan(sizeof(CHAR16));
    // The console is looked up at each write, so one swapped into the system table takes effect at
    // once.
    return WriteToConsole(*gST->ConOut, text);
  }
};

class StandardError final : public ShellFileObject {
  Result<void> OnWrite(ByteSpan text) override {
    // Firmware need not have an error console.
    if (gST->StdErr == nullptr) return EFI_UNSUPPORTED;
    return WriteToConsole(*gST->StdErr, text);
  }
};

class NulFile final : public ShellFileObject {
  EFI_STATUS OnRead(UINTN& size, void* /*buffer*/) override {
    size = 0;
    return EFI_SUCCESS;
  }
  Result<void> OnWrite(ByteSpan /*bytes*/) override { return {}; }
};

// These are not made by Create, so is_in_pool_ stays false and a close leaves them usable.
constinit StandardInput gStandardInput;
constinit StandardOutput gStandardOutput;
constinit StandardError gStandardError;
constinit NulFile gNulFile;

}  // namespace

EFI_FILE_PROTOCOL* ShellStdInFile() { return &gStandardInput; }
EFI_FILE_PROTOCOL* ShellStdOutFile() { return &gStandardOutput; }
EFI_FILE_PROTOCOL* ShellStdErrFile() { return &gStandardError; }
EFI_FILE_PROTOCOL* ShellNulFile() { return &gNulFile; }

}  // namespace shell
