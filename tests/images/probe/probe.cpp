// Exercises the firmware beneath it. The last word of its load options names what it does.

#include "lib/base/format.h"
#include "lib/services/event.h"
#include "lib/services/file.h"
#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "lib/services/variable.h"
#include "uefi/loaded_image.h"

namespace {

constexpr EFI_GUID kVendor = "2b7d1c54-0e8a-4f63-a9d2-71c3e5b8f409"_guid;

Result<void> Say(TextView format, const auto&... arguments) {
  const String text = TRY(Format(format, arguments...));
  return gST->ConOut->OutputString(gST->ConOut, text.CStr());
}

AsciiView AsText(const Bytes& bytes) { return {reinterpret_cast<const CHAR8*>(bytes.data()), bytes.size()}; }

Result<EFI_INPUT_KEY> WaitForKey() {
  EFI_INPUT_KEY key;
  TRY(WaitForAny({gST->ConIn->WaitForKey}));
  TRY(gST->ConIn->ReadKeyStroke(gST->ConIn, &key));
  return key;
}

// As the editors do.
Result<EFI_INPUT_KEY> PollForKey() {
  EFI_INPUT_KEY key;
  while (gST->ConIn->ReadKeyStroke(gST->ConIn, &key) == EFI_NOT_READY) gBS->Stall(50);
  return key;
}

Result<void> Basics() {
  TRY(Say(u"Hello from %s\n", u"the probe"));

  const Vector<EFI_HANDLE> volumes = TRY(HandlesWith(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID));
  if (volumes.empty()) return Error(EFI_NO_MEDIA);
  const File root = TRY(File::OpenVolume(volumes[0]));
  const File input = TRY(root.Open(u"\\DATA\\In.txt"));
  const Bytes content = TRY(input.ReadAll());
  TRY(Say(u"file: %a\n", AsText(content)));
  const File output = TRY(root.Open(u"out.txt", kFileCreate));
  TRY(output.Write(BytesOf(content)));

  const Bytes language = TRY(ReadVariable(u"PlatformLang", EFI_GLOBAL_VARIABLE));
  TRY(Say(u"variable: %a\n", AsText(language).data()));

  const Event late = TRY(Event::Timeout(Seconds(30)));
  const Event early = TRY(Event::Timeout(Milliseconds(50)));
  return Say(u"timer: %d\n", TRY(WaitForAny({late.Get(), early.Get()})));
}

template <Result<EFI_INPUT_KEY> (*NextKey)()>
Result<void> EchoKeys() {
  TRY(Say(u"ready\n"));
  for (;;) {
    const EFI_INPUT_KEY key = TRY(NextKey());
    if (key.UnicodeChar == u'q') return {};
    if (key.UnicodeChar == u'r') gRT->ResetSystem(EfiResetWarm, EFI_SUCCESS, 0, nullptr);
    if (key.UnicodeChar == u's') gRT->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
    ASSERT(key.UnicodeChar != u'!');
    TRY(Say(u"key %x %x\n", key.ScanCode, key.UnicodeChar));
  }
}

Result<void> Draw() {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = gST->ConOut;
  UINTN columns = 0;
  UINTN rows = 0;
  TRY(out->QueryMode(out, static_cast<UINTN>(out->Mode->Mode), &columns, &rows));
  for (int line = 0; line < 100; ++line) TRY(Say(u"line %d\n", line));
  TRY(Say(u"size %dx%d", columns, rows));
  TRY(out->SetCursorPosition(out, columns - 2, 3));
  TRY(out->SetAttribute(out, EFI_TEXT_ATTR(EFI_YELLOW, EFI_BLUE) | EFI_WIDE_ATTRIBUTE));
  TRY(Say(u"\xFFF0\x250C\x2500wrap\x1B[2J"));
  return WaitForKey().Status();
}

// Is busy, and never asks for a key, until Ctrl-C.
Result<void> AwaitBreak() {
  static constinit bool interrupted = false;
  auto* input = TRY(HandleProtocol<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL>(gST->ConsoleInHandle));
  const EFI_KEY_DATA control_c{{SCAN_NULL, 3}, {EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED, 0}};
  const EFI_KEY_NOTIFY_FUNCTION notify = [](EFI_KEY_DATA*) EFIAPI -> EFI_STATUS {
    interrupted = true;
    return EFI_SUCCESS;
  };
  void* registration = nullptr;
  TRY(input->RegisterKeyNotify(input, &control_c, notify, &registration));
  TRY(Say(u"busy\n"));
  while (!interrupted) gBS->RestoreTPL(gBS->RaiseTPL(TPL_NOTIFY));
  TRY(input->UnregisterKeyNotify(input, registration));
  return Say(u"interrupted\n");
}

// For ever writes a variable whose bytes are all the same.
Result<void> Churn() {
  static constinit UINT8 data[64 * 1024] = {};
  for (UINT8 round = 0;; ++round) {
    gBS->SetMem(data, sizeof(data), round);
    TRY(WriteVariable(u"Churn", kVendor, kStoredBootVariable, BytesOf(data)));
  }
}

Result<void> LeaveFileOpen() {
  const Vector<EFI_HANDLE> volumes = TRY(HandlesWith(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID));
  File root = TRY(File::OpenVolume(volumes[0]));
  (void)root.Release();
  return {};
}

Result<void> FreeTwice() {
  void* block = PoolAlloc(1);
  gBS->FreePool(block);
  gBS->FreePool(block);
  return {};
}

Result<void> Overrun() {
  const Owned<UINT8> byte = TRY(Make<UINT8>());
  static_cast<volatile UINT8*>(byte.Get())[kPoolAlignment] = 0;
  return {};
}

constexpr struct {
  TextView name;
  Result<void> (*run)();
} kActions[] = {
    {u"basics", Basics},      {u"wait", EchoKeys<WaitForKey>}, {u"poll", EchoKeys<PollForKey>},
    {u"draw", Draw},          {u"break", AwaitBreak},          {u"churn", Churn},
    {u"leak", LeaveFileOpen}, {u"misuse", FreeTwice},          {u"overrun", Overrun},
};

Result<void> Main() {
  const auto* image = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(gImageHandle));
  const TextView words = ViewOf(static_cast<const CHAR16*>(image->LoadOptions));
  for (const auto& action : kActions) {
    if (words.ends_with(action.name)) return action.run();
  }
  return Error(EFI_NOT_FOUND);
}

}  // namespace

constinit const ImageDefinition gImage = {.is_application = true, .entry = Main};
