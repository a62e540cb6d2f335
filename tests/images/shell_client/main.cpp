// Calls one member of the shell protocol, as another vendor's application would, and prints what it answers.
// usage: ShellClient MEMBER ARGUMENT...

#include "lib/base/list.h"
#include "lib/base/number.h"
#include "lib/base/scope.h"
#include "lib/base/text.h"
#include "lib/hii/packages.h"
#include "lib/hii/protocols.h"
#include "lib/services/console.h"
#include "lib/services/event.h"
#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "lib/shell/binding.h"
#include "tests/images/shell_client/messages.h"
#include "uefi/device_path.h"
#include "uefi/file.h"
#include "uefi/loaded_image.h"

namespace {

const CHAR16* Word(size_t index) {
  return index < gShellLibParameters->Argc ? gShellLibParameters->Argv[index] : nullptr;
}

void PrintAndFree(EFI_SHELL_FILE_INFO* list) {
  if (list == nullptr) return;
  for (const EFI_SHELL_FILE_INFO& file : ListView<&EFI_SHELL_FILE_INFO::Link>(list->Link)) {
    ConsolePrint(u"%s=%s ", file.FullName, file.FileName);
  }
  gShellLibProtocol->FreeFileList(&list);
}

EFI_STATUS FindFiles(EFI_SHELL_PROTOCOL& shell) {
  EFI_SHELL_FILE_INFO* list = nullptr;
  EFI_STATUS status = EFI_SUCCESS;
  for (size_t i = 2; Word(i) != nullptr; ++i) status = shell.FindFiles(Word(i), &list);
  shell.RemoveDupInFileList(&list);
  PrintAndFree(list);
  return status;
}

EFI_STATUS FindFilesInDir(EFI_SHELL_PROTOCOL& shell) {
  SHELL_FILE_HANDLE directory = nullptr;
  TRY(shell.OpenFileByName(Word(2), &directory, EFI_FILE_MODE_READ));
  EFI_SHELL_FILE_INFO* list = nullptr;
  const EFI_STATUS status = shell.FindFilesInDir(directory, &list);
  PrintAndFree(list);
  shell.CloseFile(directory);
  return status;
}

// Opens what the first pattern finds together with what the second one adds.
EFI_STATUS OpenFound(EFI_SHELL_PROTOCOL& shell) {
  EFI_SHELL_FILE_INFO* list = nullptr;
  TRY(shell.FindFiles(Word(2), &list));
  const EFI_STATUS status = shell.OpenFileList(Word(3), EFI_FILE_MODE_READ, &list);
  for (const EFI_SHELL_FILE_INFO& file : ListView<&EFI_SHELL_FILE_INFO::Link>(list->Link)) {
    ConsolePrint(u"%s=%r,%s ", file.FileName, file.Status, file.Handle != nullptr ? u"open" : u"closed");
  }
  gShellLibProtocol->FreeFileList(&list);
  return status;
}

// Takes an alias away, replacing it only when told to.
EFI_STATUS Unalias(EFI_SHELL_PROTOCOL& shell) {
  return shell.SetAlias(Word(2), nullptr, Word(3) != nullptr && ViewOf(Word(3)) == u"replace", false);
}

// Sets each NAME=VALUE in turn, and shows what each call answered.
EFI_STATUS SetVariables(EFI_SHELL_PROTOCOL& shell) {
  for (size_t i = 2; Word(i) != nullptr; ++i) {
    const auto [name, value, found] = SplitOnce(ViewOf(Word(i)), u'=');
    ConsolePrint(u"%r ", shell.SetEnv(TRY(String::Copy(name)).CStr(), TRY(String::Copy(value)).CStr(), true));
  }
  return EFI_SUCCESS;
}

// Gives the device of the mapping FROM (none for "-") the name NAME, then names what that device is mapped to.
EFI_STATUS Remap(EFI_SHELL_PROTOCOL& shell) {
  const EFI_DEVICE_PATH_PROTOCOL* device = ViewOf(Word(3)) == u"-" ? nullptr : shell.GetDevicePathFromMap(Word(3));
  const EFI_STATUS status = shell.SetMap(device, Word(2));
  const EFI_DEVICE_PATH_PROTOCOL* mapped = shell.GetDevicePathFromMap(Word(2));
  ConsolePrint(u"%s ", mapped != nullptr ? shell.GetMapFromDevicePath(&mapped) : u"-");
  return status;
}

// Makes DIRECTORY current (on MAPPING unless it is "-"), then shows the current directory and MAPPING's.
EFI_STATUS ChangeDirectory(EFI_SHELL_PROTOCOL& shell) {
  const CHAR16* mapping = ViewOf(Word(2)) == u"-" ? nullptr : Word(2);
  const EFI_STATUS status = shell.SetCurDir(mapping, Word(3));
  const CHAR16* of_mapping = shell.GetCurDir(mapping != nullptr ? mapping : u"fs0:");
  ConsolePrint(u"%s %s ", shell.GetCurDir(nullptr), of_mapping != nullptr ? of_mapping : u"-");
  return status;
}

// The name lacks its ">", which the command line would take for a redirection.
EFI_STATUS OpenStream(EFI_SHELL_PROTOCOL& shell) {
  SHELL_FILE_HANDLE file = nullptr;
  TRY(shell.OpenFileByName(TRY(String::Join({u">", Word(2)})).CStr(), &file, TRY(StrParseDecimal(Word(3)))));
  return shell.CloseFile(file);
}

EFI_STATUS PathRoundTrip(EFI_SHELL_PROTOCOL& shell) {
  const Owned<EFI_DEVICE_PATH_PROTOCOL> path(shell.GetDevicePathFromFilePath(Word(2)));
  ConsolePrint(u"%s ", String::Adopt(shell.GetFilePathFromDevicePath(path.Get())));
  return path ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS VariableNames(EFI_SHELL_PROTOCOL& shell) {
  for (TextView name = shell.GetEnv(nullptr); !name.empty(); name = name.data() + name.size() + 1)
    ConsolePrint(u"%s ", name);
  return EFI_SUCCESS;
}

EFI_STATUS Help(EFI_SHELL_PROTOCOL& shell) {
  Owned<CHAR16> text;
  TRY(shell.GetHelpText(Word(2), Word(3), text.Out()));
  ConsolePrint(u"%s", text.Get());
  return EFI_SUCCESS;
}

// The board's loader publishes no image's packages, so this stands in for one that does.
EFI_STATUS PackedHelp(EFI_SHELL_PROTOCOL& shell) {
  constexpr EFI_GUID kListGuid = "0c1f6b0e-52d3-4f57-a0c8-7be3915d64a2"_guid;
  TRY(HiiServicesConstructor());
  const Bytes list =
      TRY(HiiExportPackageList(TRY(HiiInstallPackageList(kListGuid, nullptr, {shell_client::msg::kPackages})).Get()));
  struct Publisher {
    void OnLoad() {
      EFI_HANDLE image = nullptr;
      UINTN size = sizeof(image);
      while (gBS->LocateHandle(ByRegisterNotify, nullptr, registration, &size, &image) == EFI_SUCCESS) {
        installed = InstalledProtocol::Install(image, EFI_HII_PACKAGE_LIST_PROTOCOL_GUID, list).ValueOr({});
      }
    }
    const void* list;
    void* registration = nullptr;
    InstalledProtocol installed;
  } publisher = {.list = list.data()};
  const Event loaded = TRY(Event::Calling<&Publisher::OnLoad>(publisher, TPL_CALLBACK));
  TRY(gBS->RegisterProtocolNotify(&EFI_LOADED_IMAGE_PROTOCOL_GUID, loaded.Get(), &publisher.registration));
  return Help(shell);
}

// Reads a line from a keyboard that wakes its reader a thousand times for nothing before each key.
EFI_STATUS ReadFromRestlessKeyboard(EFI_SHELL_PROTOCOL& shell) {
  const Event tick = TRY(Event::Create(EVT_TIMER));
  TRY(tick.SetTimer(TimerPeriodic, Milliseconds(10)));
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL keyboard = {.WaitForKey = tick.Get()};
  keyboard.ReadKeyStroke = [](EFI_SIMPLE_TEXT_INPUT_PROTOCOL*, EFI_INPUT_KEY* key) EFIAPI -> EFI_STATUS {
    static constinit size_t reads = 0;
    if (++reads % 1000 != 0) return EFI_NOT_READY;
    *key = {.UnicodeChar = u"ok\r"[reads / 1000 - 1]};
    return EFI_SUCCESS;
  };
  const ScopedValue replaced(gST->ConIn, &keyboard);
  CHAR16 line[8];
  UINTN size = sizeof(line);
  return shell.ReadFile(gShellLibParameters->StdIn, &size, line);
}

EFI_STATUS Lines(EFI_SHELL_PROTOCOL& shell) {
  shell.EnablePageBreak();
  for (UINTN line = 1; line <= TRY(StrParseDecimal(Word(2))); ++line) ConsolePrint(u"line %d\n", line);
  return EFI_SUCCESS;
}

// Registers the name for a GUID of its own, and then looks the name up and names what it finds.
EFI_STATUS GuidName(EFI_SHELL_PROTOCOL& shell) {
  EFI_GUID guid = "11111111-2222-3333-4444-555555555555"_guid;
  const CHAR16* name = nullptr;
  ConsolePrint(u"%r, ", shell.RegisterGuidName(&guid, Word(2)));
  TRY(shell.GetGuidFromName(Word(2), &guid));
  TRY(shell.GetGuidName(&guid, &name));
  ConsolePrint(u"%g %s ", guid, name);
  return EFI_SUCCESS;
}

EFI_STATUS VolumeName(EFI_SHELL_PROTOCOL& shell) {
  const auto flags = static_cast<EFI_SHELL_DEVICE_NAME_FLAGS>(TRY(StrParseDecimal(Word(2))));
  Owned<CHAR16> name;
  TRY(shell.GetDeviceName(TRY(HandlesWith(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID))[0], flags, nullptr, name.Out()));
  ConsolePrint(u"%s ", name.Get());
  return EFI_SUCCESS;
}

constexpr struct {
  TextView name;
  EFI_STATUS (*call)(EFI_SHELL_PROTOCOL& shell);
} kCalls[] = {
    {u"find", FindFiles},      {u"list", FindFilesInDir},
    {u"stream", OpenStream},   {u"path", PathRoundTrip},
    {u"names", VariableNames}, {u"help", Help},
    {u"guid", GuidName},       {u"device", VolumeName},
    {u"packed", PackedHelp},   {u"restless", ReadFromRestlessKeyboard},
    {u"paged", Lines},         {u"delete", [](EFI_SHELL_PROTOCOL& shell) { return shell.DeleteFileByName(Word(2)); }},
    {u"open", OpenFound},      {u"unalias", Unalias},
    {u"set", SetVariables},    {u"map", Remap},
    {u"cd", ChangeDirectory},
};

Result<void> Main() {
  TRY(ShellLibInitialize());
  const ScopeGuard unbind(ShellLibDestructor);
  for (const auto& [name, call] : kCalls) {
    if (name == ViewOf(Word(1))) ConsolePrint(u"[%r]\n", call(*gShellLibProtocol));
  }
  return {};
}

}  // namespace

constinit const ImageDefinition gImage = {.is_application = true, .entry = Main};
