// Just enough of a shell and a console for the shell library to run on, without the shell itself.
#pragma once

#include <map>
#include <string>

#include "lib/base/format.h"
#include "lib/base/tables.h"
#include "lib/services/event.h"
#include "lib/services/protocol.h"
#include "lib/shell/binding.h"
#include "lib/shell/files.h"
#include "lib/shell/paths.h"
#include "uefi/device_path.h"

// Binds the library for as long as it lives. There is one at a time.
class FakeShell {
 public:
  // The member initializers have already run here, so table_ holds the system table as it was
  // before ServeConsole puts its own console into it.
  FakeShell() {
    // The protocol's functions are plain pointers without a context argument, so their lambdas
    // capture nothing and find the object through this static pointer.
    self = this;
    ServeConsole();
    ServeFiles();
    protocol.ExecutionBreak = break_.Get();
    // The argument is ignored: whichever mapping is asked about, the answer is `directory`.
    protocol.GetCurDir = [](const CHAR16*) EFIAPI { return self->directory; };
    protocol.BatchIsActive = []() EFIAPI -> BOOLEAN { return 0; };
    protocol.EnablePageBreak = []() EFIAPI { self->output += u"<paged>"; };
    gShellLibProtocol = &protocol;
    gShellLibParameters = &parameters;
  }
  FakeShell(const FakeShell&) = delete;
  // Copying the saved table back also takes out ConOut and ConIn, which point into this object and
  // would dangle after it.
  ~FakeShell() {
    gShellLibProtocol = nullptr;
    gShellLibParameters = nullptr;
    *gST = table_;
  }

  void Break() const { break_.Signal(); }

  EFI_SHELL_PROTOCOL protocol = {};
  EFI_SHELL_PARAMETERS_PROTOCOL parameters = {};
  const CHAR16* directory = u"FS0:";
  // Open looks a volume up with at(), which throws for a name that isn't here, so a test must fill
  // this in before it opens files.
  std::map<std::u16string, EFI_HANDLE> mappings;
  // The standard output, with "<1E>" where that attribute was set and "<@4>" where the cursor went to that column.
  std::u16string output;
  // A CTRL-C among them is a break too. When they are used up, reading fails.
  std::u16string keys;

 private:
  // A static function, so that the captureless lambdas can call it. Column 4 with the format
  // "<@%d>" appends "<@4>" to the output.
  static void Note(TextView format, UINTN value) {
    CHAR16 text[16];
    self->output.append(text, StrFormat(text, format, value));
  }

  void ServeConsole() {
    // The handle is ignored, so text for any file lands in `output`. Sizes are in bytes: 10 bytes
    // are 5 characters, and move the cursor column on by 5.
    protocol.WriteFile = [](SHELL_FILE_HANDLE, UINTN* size, const void* text) EFIAPI -> EFI_STATUS {
      self->output.append(static_cast<const CHAR16*>(text), *size / sizeof(CHAR16));
      self->mode_.CursorColumn += static_cast<INT32>(*size / sizeof(CHAR16));
      return EFI_SUCCESS;
    };
    screen_.Mode = &mode_;
    screen_.SetAttribute = [](EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, UINTN attribute) EFIAPI -> EFI_STATUS {
      Note(u"<%02x>", attribute);
      return EFI_SUCCESS;
    };
    screen_.SetCursorPosition = [](EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, UINTN column, UINTN) EFIAPI -> EFI_STATUS {
      Note(u"<@%d>", column);
      return EFI_SUCCESS;
    };
    keyboard_.WaitForKey = key_event_.Get();
    keyboard_.ReadKeyStroke = [](EFI_SIMPLE_TEXT_INPUT_PROTOCOL*, EFI_INPUT_KEY* key) EFIAPI -> EFI_STATUS {
      // Waiting for an event resets it, so it is signalled again for the next wait. This comes
      // before the check for an empty queue, so that a reader that waits once more gets the error
      // and doesn't hang.
      self->key_event_.Signal();
      if (self->keys.empty()) return EFI_DEVICE_ERROR;
      *key = {.ScanCode = 0, .UnicodeChar = self->keys.front()};
      // The break is signalled in addition to the key, which the caller still receives.
      if (key->UnicodeChar == u'\3') self->Break();
      self->keys.erase(0, 1);
      return EFI_SUCCESS;
    };
    // Lets the first wait for a key return at once; from then on each read signals the event
    // again.
    key_event_.Signal();
    gST->ConOut = &screen_;
    gST->ConIn = &keyboard_;
  }

  // The mapping in the absolute path chooses the volume, and the rest is opened from that volume's
  // root. On failure TRY returns early and *handle stays untouched; on success Release leaves the
  // open file to the caller.
  static Result<void> Open(const CHAR16* name, SHELL_FILE_HANDLE* handle, UINT64 mode, UINT64 attributes) {
    const String path = TRY(AbsolutePath(name));
    const File root = TRY(File::OpenVolume(self->mappings.at(std::u16string(MappingOf(path)))));
    *handle = TRY(root.Open(PathOnVolume(path).data(), mode, attributes)).Release();
    return {};
  }

  void ServeFiles() {
    protocol.GetDevicePathFromMap = [](const CHAR16* name) EFIAPI -> const EFI_DEVICE_PATH_PROTOCOL* {
      // The check comes first because operator[] would add an empty entry for an unknown name.
      return self->mappings.contains(name) ? FindProtocol<EFI_DEVICE_PATH_PROTOCOL>(self->mappings[name]) : nullptr;
    };
    protocol.OpenFileByName = [](const CHAR16* name, SHELL_FILE_HANDLE* file, UINT64 mode)
                                  EFIAPI { return Open(name, file, mode, 0).Status(); };
    protocol.OpenRoot = [](const EFI_DEVICE_PATH_PROTOCOL* path, SHELL_FILE_HANDLE* root) EFIAPI -> EFI_STATUS {
      EFI_HANDLE volume = nullptr;
      // LocateDevicePath moves the pointer that it is given along the path. Here that is the
      // lambda's own parameter, so the caller's pointer stays put.
      if (EFI_ERROR(gBS->LocateDevicePath(&EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &path, &volume))) {
        return EFI_NOT_FOUND;
      }
      Result<File> opened = File::OpenVolume(volume);
      if (opened) *root = opened->Release();
      return opened.Status();
    };
    protocol.CreateFile = [](const CHAR16* name, UINT64 attributes, SHELL_FILE_HANDLE* file)
                              EFIAPI { return Open(name, file, kFileCreate, attributes).Status(); };
    protocol.CloseFile = [](SHELL_FILE_HANDLE file) EFIAPI { return File(FileOf(file).Get()).Close().Status(); };
    protocol.DeleteFile = [](SHELL_FILE_HANDLE file) EFIAPI { return File(FileOf(file).Get()).Delete().Status(); };
  }

  static inline FakeShell* self = nullptr;

  // A copy of the whole table, not a pointer to it, since the constructor changes the live table
  // in place.
  EFI_SYSTEM_TABLE table_ = *gST;
  Event break_ = *Event::Create();
  Event key_event_ = *Event::Create();
  // SetAttribute only notes its argument and leaves this as it is. Code that reads the attribute
  // here and later sets it again shows up in the output as "<17>".
  EFI_SIMPLE_TEXT_OUTPUT_MODE mode_ = {.Attribute = EFI_LIGHTGRAY | EFI_BACKGROUND_BLUE};
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL screen_ = {};
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL keyboard_ = {};
};
