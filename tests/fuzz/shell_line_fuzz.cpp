// Starts the shell with its input as the script that it is told to run, and then types the same input at its prompt.
// The input is also the help page s.man, for `help s`. The machine and the command sets are set up once; each input
// starts the shell afresh on an empty volume and variable store, and the shell must leave nothing behind.

#include <cstdlib>
#include <fstream>
#include <string>

#include "board/core/collation.h"
#include "board/core/machine.h"
#include "board/core/path_protocols.h"
#include "board/core/variables.h"
#include "board/devices/storage/volume.h"
#include "board/hii/database.h"
#include "board/hii/routing.h"
#include "lib/hii/protocols.h"
#include "lib/services/event.h"
#include "lib/services/protocol.h"
#include "lib/shell/files.h"
#include "shell/commands/console/level3.h"
#include "shell/commands/script/level1.h"
#include "shell/core/startup/shell_main.h"
#include "shell/core/state/commands.h"
#include "shell/core/state/core_state.h"
#include "shell/core/state/nesting.h"
#include "tests/support/firmware.h"
#include "tests/support/temporary_folder.h"
#include "uefi/file.h"
#include "uefi/loaded_image.h"

namespace {

constexpr UINT64 kVolumeSize = 1 << 20;
// Scripts may loop for ever, so after this many looks for a break there always is one. A script that starts itself
// more than once a line would still take exponential time before any of them looks, so then the volume is emptied
// and no script starts any more. So it is too once the shell has opened the volume this many times, as it does for
// each file that it opens by name and each look-up along the path: nearly every input that goes further starts its
// own script again and again.
constexpr size_t kPatience = 20;
constexpr size_t kVolumeOpens = 14;
// A script that starts itself goes as deep as scripts may nest. The target runs as though a shell had already taken
// all but a few levels of that depth, so each such script reaches the limit after four.
constexpr UINTN kNestingDepthTaken = 60;

std::span<const uint8_t> gKeys;
size_t gLooksForBreak;
size_t gVolumeOpens;
decltype(EFI_BOOT_SERVICES::CheckEvent) firmware_check_event;
decltype(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::OpenVolume) firmware_open_volume;
const std::filesystem::path* gVolumeFolder = nullptr;

void EmptyFolder(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
}

void Require(bool condition) {
  if (!condition) std::abort();
}

EFI_STATUS EFIAPI CheckEvent(EFI_EVENT event) {
  const EFI_SHELL_PROTOCOL* shell = shell::gShellInfoObject.NewEfiShellProtocol;
  if (shell != nullptr && event == shell->ExecutionBreak && ++gLooksForBreak > kPatience) {
    if (gLooksForBreak == kPatience + 1) EmptyFolder(*gVolumeFolder);
    return EFI_SUCCESS;
  }
  return firmware_check_event(event);
}

// Each file on the volume is reached from its root.
EFI_STATUS EFIAPI OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* volume, EFI_FILE_PROTOCOL** root) {
  if (++gVolumeOpens == kVolumeOpens) EmptyFolder(*gVolumeFolder);
  return firmware_open_volume(volume, root);
}

EFI_STATUS EFIAPI ReadKey(EFI_SIMPLE_TEXT_INPUT_PROTOCOL*, EFI_INPUT_KEY* key) {
  if (gKeys.empty()) return EFI_END_OF_FILE;
  *key = {SCAN_NULL, gKeys.front() == '\n' ? CHAR_CARRIAGE_RETURN : CHAR16{gKeys.front()}};
  gKeys = gKeys.subspan(1);
  return EFI_SUCCESS;
}

void EFIAPI SignalAtOnce(EFI_EVENT event, void*) { gBS->SignalEvent(event); }

EFI_STATUS EFIAPI QueryMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, UINTN, UINTN* columns, UINTN* rows) {
  *columns = 80;
  *rows = 25;
  return EFI_SUCCESS;
}

template <typename... Arguments>
EFI_STATUS EFIAPI Succeed(Arguments...) {
  return EFI_SUCCESS;
}

EFI_SIMPLE_TEXT_OUTPUT_MODE gMode = {.MaxMode = 1};
EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL gScreen = {Succeed, Succeed, Succeed, QueryMode, Succeed,
                                           Succeed, Succeed, Succeed, Succeed,   &gMode};
EFI_SIMPLE_TEXT_INPUT_PROTOCOL gKeyboard = {Succeed, ReadKey, nullptr};
shell::NestingProtocol gRunningShell = {kNestingDepthTaken};

// These stand in for the commands that could reset the machine or fill its memory.
Result<void> SetVariable(Invocation& call) { return ShellLibSetEnv(call.Argument(0), call.Argument(1), true); }

Result<void> CopyInput(Invocation&) {
  CHAR16 text[64];
  const size_t size = TRY(FileOf(gShellLibParameters->StdIn).Read(MutableBytesOf(text)));
  return ShellLibWriteStdOut({text, size / sizeof(CHAR16)});
}

EFI_HII_HANDLE gNoStrings = nullptr;
constexpr CommandSet kOwnSet = {.strings = &gNoStrings};
constexpr Command kOwnCommands[] = {
    {.name = u"let", .run = SetVariable, .syntax = CommandSyntax::kWords},
    {.name = u"copy", .run = CopyInput, .syntax = CommandSyntax::kWords},
};

void BuildMachine(const std::filesystem::path& volume) {
  RestartFirmware();
  board::AddDevice<board::Variables>("");
  board::AddDevice<board::Collation>();
  board::AddDevice<board::PathProtocols>();
  board::AddDevice<board::HiiDatabase>();
  board::AddDevice<board::HiiConfigRouting>();
  board::AddDevice<board::Volume>(volume, kVolumeSize, 0);

  gKeyboard.WaitForKey = (*Event::Create(EVT_NOTIFY_WAIT, TPL_NOTIFY, SignalAtOnce)).Release();
  gST->ConsoleInHandle = (*InstallProtocol(nullptr, gKeyboard)).Release();
  gST->ConIn = &gKeyboard;
  gST->ConOut = gST->StdErr = &gScreen;
  gBS->Stall = Succeed;
  firmware_check_event = std::exchange(gBS->CheckEvent, CheckEvent);
  Require((*InstallProtocol(nullptr, gRunningShell)).Release() != nullptr);
  auto* file_system = FindProtocol<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>();
  Require(file_system != nullptr);
  firmware_open_volume = std::exchange(file_system->OpenVolume, OpenVolume);
}

void SetUpOnce() {
  Require(HiiServicesConstructor() && shell::CommandLibConstructor());
  Require(shell::Level1CommandsConstructor() && shell::Level3CommandsConstructor());
  for (const Command& command : kOwnCommands) Require(shell::ShellCommandRegister(kOwnSet, command).Ok());
}

void RunShell(std::u16string load_options) {
  EFI_LOADED_IMAGE_PROTOCOL* image = *HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(gImageHandle);
  image->LoadOptions = load_options.data();
  image->LoadOptionsSize = static_cast<UINT32>(load_options.size() * sizeof(CHAR16));
  Ignore(shell::ShellMain());
}

// What a shell left in the store goes, so that no input depends on the one before, whatever the length of its name.
void ForgetVariables() {
  EFI_GUID vendor{};
  while (true) {
    std::u16string name(1, u'\0');  // from the start again, as the one before is gone
    UINTN size = name.size() * sizeof(CHAR16);
    EFI_STATUS status = gRT->GetNextVariableName(&size, name.data(), &vendor);
    if (status == EFI_BUFFER_TOO_SMALL) {
      name.assign(size / sizeof(CHAR16), u'\0');
      status = gRT->GetNextVariableName(&size, name.data(), &vendor);
    }
    if (status == EFI_NOT_FOUND) return;
    Require(status == EFI_SUCCESS && gRT->SetVariable(name.c_str(), &vendor, 0, 0, nullptr) == EFI_SUCCESS);
  }
}

// Keys and files are those of the input, the volume is otherwise empty, and so is the variable store afterwards.
void RunInput(const std::filesystem::path& volume, std::span<const uint8_t> input) {
  EmptyFolder(volume);
  for (const char* name : {"s.nsh", "s.man"}) {
    std::ofstream(volume / name)
        .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
  }
  gKeys = input;
  gLooksForBreak = gVolumeOpens = 0;
  RunShell(u"Shell.efi -noversion -nomap FS0:\\s.nsh one \"t w o\"");
  ForgetVariables();
  Require(gST->ConIn == &gKeyboard && gST->ConOut == &gScreen && gST->StdErr == &gScreen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TemporaryFolder volume;
  [[maybe_unused]] static const bool is_set_up = [] {
    gVolumeFolder = &volume.path();
    BuildMachine(volume.path());
    SetUpOnce();
    return true;
  }();

  const board::Usage before = FirmwareUsage();
  RunInput(volume.path(), {data, size});
  const board::Usage after = FirmwareUsage();
  Require(after.events == before.events);
  // The command library may keep what a command first needed until it is destructed; a second run must keep no more.
  if (after.pool_blocks != before.pool_blocks) {
    RunInput(volume.path(), {data, size});
    Require(FirmwareUsage().pool_blocks == after.pool_blocks);
  }
  return 0;
}
