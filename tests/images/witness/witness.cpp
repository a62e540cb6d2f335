// Tells what the shell gives an application. Its first argument names what it does.

#include "lib/base/format.h"
#include "lib/base/number.h"
#include "lib/services/file.h"
#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "uefi/loaded_image.h"
#include "uefi/shell.h"

namespace {

// Null until Main sets it. Argument, Say and the actions all dereference it, so nothing may call
// them earlier.
constinit EFI_SHELL_PARAMETERS_PROTOCOL* gParameters = nullptr;

FileRef FileOf(SHELL_FILE_HANDLE handle) { return static_cast<EFI_FILE_PROTOCOL*>(handle); }

// A missing argument reads as empty text, so callers needn't check the count first.
TextView Argument(size_t index) { return index < gParameters->Argc ? gParameters->Argv[index] : u""; }

// Writes the formatted text as raw CHAR16s to the shell's standard output, so it follows a
// redirection, unlike text sent to gST->ConOut.
Result<void> Say(TextView format, const auto&... arguments) {
  return FileOf(gParameters->StdOut).Write(BytesOf(TRY(Format(format, arguments...))));
}

// Each word from the third on, in brackets.
Result<void> ShowWords() {
  for (size_t i = 2; i < gParameters->Argc; ++i) TRY(Say(u"[%s]", Argument(i)));
  return Say(u"\n");
}

Result<void> ShowOrigin() {
  const EFI_LOADED_IMAGE_PROTOCOL* image = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(gImageHandle));
  // Taken by size, since load options need not end in a terminator. The size shown below is in
  // bytes, two for each CHAR16.
  const String options = TRY(StringFromBytes(BytesAt(image->LoadOptions, image->LoadOptionsSize)));
  return Say(u"%s\n%s\n%d\n", Argument(0), options, image->LoadOptionsSize);
}

// The number becomes the application's exit status. An argument that isn't hexadecimal ends it
// with the parser's error instead.
Result<void> End() { return Error(TRY(StrParseHex(Argument(2)))); }

// Standard input's bytes, in hexadecimal.
Result<void> ShowInput() {
  UINT8 bytes[2];
  // A read of no bytes is the end. Three bytes of input arrive as 2 and then 1, hence the inner
  // loop's bound.
  while (const size_t count = TRY(FileOf(gParameters->StdIn).Read(bytes))) {
    for (size_t i = 0; i < count; ++i) TRY(Say(u"%02x", bytes[i]));
  }
  return Say(u"\n");
}

// Standard input's UCS-2 text, without the mark, in angle brackets.
Result<void> Enclose() {
  TRY(Say(u"<"));
  // Stops at the first read that can't fill a whole character, so an odd last byte is dropped. The
  // text "a\r\nb\r\n" comes out as <a/b/>.
  for (CHAR16 character = 0; FileOf(gParameters->StdIn).ReadExactly(MutableBytesOf(character));) {
    if (character != 0xFEFF && character != u'\r') TRY(Say(u"%c", character == u'\n' ? u'/' : character));
  }
  return Say(u">\n");
}

// Takes the keys already waiting and never blocks: the first status other than success ends the
// loop.
Result<void> ShowKeys() {
  for (EFI_INPUT_KEY key; gST->ConIn->ReadKeyStroke(gST->ConIn, &key) == EFI_SUCCESS;) TRY(Say(u"%c", key.UnicodeChar));
  return Say(u"\n");
}

// A line to each of the four ways out, if the system table is sound.
Result<void> WriteEverywhere() {
  // The checksum is defined over the header with its own field zero, so it is computed on a copy,
  // leaving the live table alone.
  EFI_SYSTEM_TABLE table = *gST;
  UINT32 crc = 0;
  table.Hdr.CRC32 = 0;
  TRY(gBS->CalculateCrc32(&table, table.Hdr.HeaderSize, &crc));
  if (crc != gST->Hdr.CRC32) return Error(EFI_CRC_ERROR);

  TRY(Say(u"out\n"));
  TRY(FileOf(gParameters->StdErr).Write(BytesOf(TextView(u"err\r\n"))));
  TRY(gST->ConOut->OutputString(gST->ConOut, u"conout\r\n"));
  return gST->StdErr->OutputString(gST->StdErr, u"conerr\r\n");
}

// Prints through this application's own standard output, not the one in call, and reports failure
// every time.
SHELL_STATUS EFIAPI Visit(EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL*, EFI_SYSTEM_TABLE*, EFI_SHELL_PARAMETERS_PROTOCOL* call,
                          EFI_SHELL_PROTOCOL*) {
  Ignore(Say(u"visited with %s\n", call->Argv[call->Argc - 1]));
  return SHELL_DEVICE_ERROR;
}

// The third word is the line and any others its environment, "-" standing for an empty one. The dynamic command "visit"
// exists meanwhile.
Result<void> Execute() {
  // Declared before its installation, so that it is destroyed after it.
  EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL visit = {u"Visit", Visit, nullptr};
  const InstalledProtocol published = TRY(InstallProtocol(nullptr, visit));
  Vector<const CHAR16*> environment;
  for (size_t i = 3; i < gParameters->Argc; ++i) {
    if (Argument(i) != u"-") TRY(environment.Append(gParameters->Argv[i]));
  }
  // Null ends the list. A lone "-" gives a list of just that null, while no fourth word leaves the
  // vector empty.
  if (gParameters->Argc > 3) TRY(environment.Append(nullptr));

  // Still shown afterwards if Execute fails without storing a status.
  EFI_STATUS command_status = EFI_NOT_STARTED;
  const EFI_STATUS status = TRY(LocateProtocol<EFI_SHELL_PROTOCOL>())
                                ->Execute(&gImageHandle, gParameters->Argv[2], environment.data(), &command_status);
  return Say(u"executed: %r, %lx\n", status, command_status);
}

Result<void> ShutDown() {
  gRT->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
  return {};
}

struct Action {
  TextView name;
  Result<void> (*run)();
};

constexpr Action kActions[] = {
    {u"words", ShowWords},       {u"origin", ShowOrigin}, {u"end", End},
    {u"bytes", ShowInput},       {u"enclose", Enclose},   {u"keys", ShowKeys},
    {u"write", WriteEverywhere}, {u"execute", Execute},   {u"shutdown", ShutDown},
};

Result<void> Main() {
  gParameters = TRY(HandleProtocol<EFI_SHELL_PARAMETERS_PROTOCOL>(gImageHandle));
  for (const Action& action : kActions) {
    if (action.name == Argument(1)) return action.run();
  }
  // Reached when the first argument is missing or names no action.
  return Error(EFI_INVALID_PARAMETER);
}

}  // namespace

constinit const ImageDefinition gImage = {.is_application = true, .entry = Main};
