#include "shell/core/streams/file_consoles.h"

#include "lib/services/event.h"
#include "lib/services/protocol.h"
#include "shell/core/streams/shell_files.h"

namespace shell {
namespace {

template <typename... Parameters>
EFI_STATUS EFIAPI Succeed(Parameters... /*parameters*/) {
  return EFI_SUCCESS;
}

// Its keys are the file's characters. Waiting for one always ends at once; at the file's end, none is ready.
class SHELL_FILE_CONIN : public EFI_SIMPLE_TEXT_INPUT_PROTOCOL {
 public:
  explicit SHELL_FILE_CONIN(FileRef file);

  Result<EFI_HANDLE> Install();

 private:
  EFI_STATUS ShellFileConInReadKeyStroke(EFI_INPUT_KEY& key);
  void ShellFileConInWaitNotify() { always_ready_.Signal(); }

  FileRef file_;
  bool is_at_start_ = true;
  bool is_at_end_;
  Event always_ready_;
  InstalledProtocol installed_;
};

// Its text goes to the file as it is; colours and the cursor are ignored.
class SHELL_FILE_CONOUT : public EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
 public:
  SHELL_FILE_CONOUT(FileRef file, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& real_console);

  Result<EFI_HANDLE> Install();

 private:
  FileRef file_;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& real_console_;
  EFI_SIMPLE_TEXT_OUTPUT_MODE mode_;
  InstalledProtocol installed_;
};

// A file without a size and a position gives no keys: it may be the console's own stream, which reads keys.
SHELL_FILE_CONIN::SHELL_FILE_CONIN(FileRef file) : file_(file), is_at_end_(!file.Info() || !file.Tell()) {
  Reset = Succeed;
  ReadKeyStroke = [](EFI_SIMPLE_TEXT_INPUT_PROTOCOL* self, EFI_INPUT_KEY* key) EFIAPI {
    if (self == nullptr || key == nullptr) return EFI_INVALID_PARAMETER;
    return static_cast<SHELL_FILE_CONIN*>(self)->ShellFileConInReadKeyStroke(*key);
  };
}

Result<EFI_HANDLE> SHELL_FILE_CONIN::Install() {
  always_ready_ = TRY(Event::Calling<&SHELL_FILE_CONIN::ShellFileConInWaitNotify>(*this, TPL_NOTIFY, EVT_NOTIFY_WAIT));
  WaitForKey = always_ready_.Get();
  installed_ = TRY(InstallProtocol<EFI_SIMPLE_TEXT_INPUT_PROTOCOL>(nullptr, *this));
  return installed_.Handle();
}

EFI_STATUS SHELL_FILE_CONIN::ShellFileConInReadKeyStroke(EFI_INPUT_KEY& key) {
  CHAR16 character = CHAR_NULL;
  do {
    is_at_end_ = is_at_end_ || TRY(file_.Read(MutableBytesOf(character))) < sizeof(character);
    if (is_at_end_) return EFI_NOT_READY;
  } while (std::exchange(is_at_start_, false) && character == kByteOrderMark);
  key = {.ScanCode = SCAN_NULL, .UnicodeChar = character};
  return EFI_SUCCESS;
}

SHELL_FILE_CONOUT::SHELL_FILE_CONOUT(FileRef file, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& real_console)
    : file_(file), real_console_(real_console), mode_(*real_console.Mode) {
  using Protocol = EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL;
  Reset = Succeed;
  OutputString = [](Protocol* self, const CHAR16* text) EFIAPI {
    return static_cast<SHELL_FILE_CONOUT*>(self)->file_.Write(BytesOf(ViewOf(text))).Status();
  };
  TestString = Succeed;
  QueryMode = [](Protocol* self, UINTN mode, UINTN* columns, UINTN* rows) EFIAPI {
    Protocol& real = static_cast<SHELL_FILE_CONOUT*>(self)->real_console_;
    return real.QueryMode(&real, mode, columns, rows);
  };
  SetMode = [](Protocol*, UINTN) EFIAPI { return EFI_UNSUPPORTED; };
  SetAttribute = Succeed;
  ClearScreen = Succeed;
  SetCursorPosition = Succeed;
  EnableCursor = Succeed;
  Mode = &mode_;
}

Result<EFI_HANDLE> SHELL_FILE_CONOUT::Install() {
  installed_ = TRY(InstallProtocol<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL>(nullptr, *this));
  return installed_.Handle();
}

}  // namespace

Result<ConsoleInput> ShellFileConInCreate(FileRef file) {
  Owned<SHELL_FILE_CONIN> console = TRY(Make<SHELL_FILE_CONIN>(file));
  EFI_HANDLE handle = TRY(console->Install());
  return ConsoleInput{console.Release(), handle};
}

void ShellFileConInClose(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* console) {
  const Owned<SHELL_FILE_CONIN> owner(static_cast<SHELL_FILE_CONIN*>(console));
}

Result<ConsoleOutput> ShellFileConOutCreate(FileRef file, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* real_console) {
  Owned<SHELL_FILE_CONOUT> console = TRY(Make<SHELL_FILE_CONOUT>(file, *real_console));
  EFI_HANDLE handle = TRY(console->Install());
  return ConsoleOutput{console.Release(), handle};
}

void ShellFileConOutClose(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* console) {
  const Owned<SHELL_FILE_CONOUT> owner(static_cast<SHELL_FILE_CONOUT*>(console));
}

}  // namespace shell
