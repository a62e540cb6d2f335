/*
 * Dresses an open file up as a UEFI text console, so that keys come from its characters or printed
 * text goes into it. A console's constructor points the protocol's functions at its own members,
 * and Install then publishes the protocol on a handle. The create functions hand the object over
 * as a bare protocol pointer, and the matching close function turns that pointer back into an
 * owner, which destroys the object. Input keeps its place by the file's own position, so anything
 * else that reads or seeks the same file shifts the keys.
 */
#include "shell/core/streams/file_consoles.h"

#include "lib/base/served.h"
#include "lib/services/event.h"
#include "lib/services/protocol.h"
#include "shell/core/streams/shell_files.h"

namespace shell {
namespace {

// Its keys are the file's characters. Waiting for one always ends at once; at the file's end, none is ready.
class SHELL_FILE_CONIN : public EFI_SIMPLE_TEXT_INPUT_PROTOCOL {
 public:
  explicit SHELL_FILE_CONIN(FileRef file);

  Result<EFI_HANDLE> Install();

 private:
  EFI_STATUS ShellFileConInReset(BOOLEAN /*extended_verification*/) { return EFI_SUCCESS; }
  EFI_STATUS ShellFileConInReadKeyStroke(EFI_INPUT_KEY* key);
  // Firmware calls this when the event is checked or waited for while unsignalled. A successful
  // check clears the signal, so a single signal at the start would serve only one wait.
  void ShellFileConInWaitNotify() { always_ready_.Signal(); }

  FileRef file_;
  // Concerns the first character that this console reads, wherever the file's position then is.
  bool is_at_start_ = true;
  // Once true it stays true, and the file is not read again even if it grows.
  bool is_at_end_;
  Event always_ready_;
  // Declared last and so destroyed first, while the event behind WaitForKey still exists.
  InstalledProtocol installed_;
};

// Its text goes to the file as it is; colours and the cursor are ignored.
class SHELL_FILE_CONOUT : public EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
 public:
  SHELL_FILE_CONOUT(FileRef file, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& real_console);

  Result<EFI_HANDLE> Install();

 private:
  Result<void> ShellFileConOutOutputString(const CHAR16* text) { return file_.Write(BytesOf(ViewOf(text))); }
  EFI_STATUS ShellFileConOutQueryMode(UINTN mode, UINTN* columns, UINTN* rows) {
    // The real console gets itself as the protocol argument, since its function knows nothing of
    // this object.
    return real_console_.QueryMode(&real_console_, mode, columns, rows);
  }
  EFI_STATUS ShellFileConOutSetMode(UINTN /*mode*/) { return EFI_UNSUPPORTED; }
  // The rest do nothing.
  EFI_STATUS ShellFileConOutReset(BOOLEAN /*extended_verification*/) { return EFI_SUCCESS; }
  EFI_STATUS ShellFileConOutTestString(const CHAR16* /*text*/) { return EFI_SUCCESS; }
  EFI_STATUS ShellFileConOutSetAttribute(UINTN /*attribute*/) { return EFI_SUCCESS; }
  EFI_STATUS ShellFileConOutClearScreen() { return EFI_SUCCESS; }
  EFI_STATUS ShellFileConOutSetCursorPosition(UINTN /*column*/, UINTN /*row*/) { return EFI_SUCCESS; }
  EFI_STATUS ShellFileConOutEnableCursor(BOOLEAN /*is_visible*/) { return EFI_SUCCESS; }

  FileRef file_;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& real_console_;
  // A copy made at construction. Ignored calls leave it alone, so after SetAttribute a program
  // still reads the old attribute here.
  EFI_SIMPLE_TEXT_OUTPUT_MODE mode_;
  InstalledProtocol installed_;
};

// A file without a size and a position gives no keys: it may be the console's own stream, which reads keys.
SHELL_FILE_CONIN::SHELL_FILE_CONIN(FileRef file) : file_(file), is_at_end_(!file.Info() || !file.Tell()) {
  Reset = Member<&SHELL_FILE_CONIN::ShellFileConInReset>::Call;
  ReadKeyStroke = Member<&SHELL_FILE_CONIN::ShellFileConInReadKeyStroke>::Call;
}

Result<EFI_HANDLE> SHELL_FILE_CONIN::Install() {
  // The event comes before the protocol, so that whoever finds the protocol finds a usable
  // WaitForKey.
  always_ready_ = TRY(Event::Calling<&SHELL_FILE_CONIN::ShellFileConInWaitNotify>(*this, TPL_NOTIFY, EVT_NOTIFY_WAIT));
  WaitForKey = always_ready_.Get();
  installed_ = TRY(InstallProtocol<EFI_SIMPLE_TEXT_INPUT_PROTOCOL>(nullptr, *this));
  return installed_.Handle();
}

EFI_STATUS SHELL_FILE_CONIN::ShellFileConInReadKeyStroke(EFI_INPUT_KEY* key) {
  if (key == nullptr) return EFI_INVALID_PARAMETER;
  CHAR16 character = CHAR_NULL;
  do {
    // Fewer than two bytes count as the end, so a stray last byte is dropped. A failed read
    // returns its error and leaves both flags alone, so the next call tries again.
    is_at_end_ = is_at_end_ || TRY(file_.Read(MutableBytesOf(character))) < sizeof(character);
    // Checked before the loop's condition: a file that holds only a byte-order mark loops once and
    // ends here without a key. With the mark and "a", the first call gives "a" and the second ends
    // here.
    if (is_at_end_) return EFI_NOT_READY;
  } while (std::exchange(is_at_start_, false) && character == kByteOrderMark);
  *key = {.ScanCode = SCAN_NULL, .UnicodeChar = character};
  return EFI_SUCCESS;
}

SHELL_FILE_CONOUT::SHELL_FILE_CONOUT(FileRef file, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& real_console)
    : file_(file), real_console_(real_console), mode_(*real_console.Mode) {
  using Self = SHELL_FILE_CONOUT;
  Reset = Member<&Self::ShellFileConOutReset>::Call;
  OutputString = Member<&Self::ShellFileConOutOutputString>::Call;
  TestString = Member<&Self::ShellFileConOutTestString>::Call;
  QueryMode = Member<&Self::ShellFileConOutQueryMode>::Call;
  SetMode = Member<&Self::ShellFileConOutSetMode>::Call;
  SetAttribute = Member<&Self::ShellFileConOutSetAttribute>::Call;
  ClearScreen = Member<&Self::ShellFileConOutClearScreen>::Call;
  SetCursorPosition = Member<&Self::ShellFileConOutSetCursorPosition>::Call;
  EnableCursor = Member<&Self::ShellFileConOutEnableCursor>::Call;
  Mode = &mode_;
}

Result<EFI_HANDLE> SHELL_FILE_CONOUT::Install() {
  installed_ = TRY(InstallProtocol<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL>(nullptr, *this));
  return installed_.Handle();
}

}  // namespace

Result<ConsoleInput> ShellFileConInCreate(FileRef file) {
  Owned<SHELL_FILE_CONIN> console = TRY(Make<SHELL_FILE_CONIN>(file));
  // If this fails, the owner still holds the console and destroys it; it is released only after
  // success.
  EFI_HANDLE handle = TRY(console->Install());
  return ConsoleInput{console.Release(), handle};
}

void ShellFileConInClose(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* console) {
  // The cast holds only for a pointer that ShellFileConInCreate gave out.
  const Owned<SHELL_FILE_CONIN> owner(static_cast<SHELL_FILE_CONIN*>(console));
}

Result<ConsoleOutput> ShellFileConOutCreate(FileRef file, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* real_console) {
  // The real console and its Mode are dereferenced here, so neither may be null, and QueryMode
  // needs the console for as long as this one lives.
  Owned<SHELL_FILE_CONOUT> console = TRY(Make<SHELL_FILE_CONOUT>(file, *real_console));
  EFI_HANDLE handle = TRY(console->Install());
  return ConsoleOutput{console.Release(), handle};
}

void ShellFileConOutClose(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* console) {
  const Owned<SHELL_FILE_CONOUT> owner(static_cast<SHELL_FILE_CONOUT*>(console));
}

}  // namespace shell
