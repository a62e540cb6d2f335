#include "treeplant/commands.h"

#include "lib/hii/strings.h"
#include "lib/services/console.h"
#include "lib/services/protocol.h"
#include "treeplant/installation.h"
#include "treeplant/messages.h"
#include "treeplant/tree.h"
#include "uefi/configuration_tables.h"

namespace treeplant {
namespace {

constexpr EFI_GUID FDT_COMMANDS_PACKAGE_LIST_GUID = "8afa7610-62b1-46aa-b534-c3deff39778c"_guid;
constexpr SHELL_OPTION_ROW kSetfdtOptions[] = {{u"-i"}};

constinit EFI_HII_HANDLE gStrings = nullptr;

SHELL_STATUS StatusToShellStatus(EFI_STATUS status) {
  switch (status) {
    case EFI_SUCCESS: return SHELL_SUCCESS;
    case EFI_INVALID_PARAMETER: return SHELL_INVALID_PARAMETER;
    case EFI_UNSUPPORTED: return SHELL_UNSUPPORTED;
    case EFI_DEVICE_ERROR: return SHELL_DEVICE_ERROR;
    case EFI_WRITE_PROTECTED:
    case EFI_SECURITY_VIOLATION: return SHELL_ACCESS_DENIED;
    case EFI_OUT_OF_RESOURCES: return SHELL_OUT_OF_RESOURCES;
    case EFI_NOT_FOUND: return SHELL_NOT_FOUND;
    default: return SHELL_ABORTED;
  }
}

Error Report(Invocation& call, EFI_STATUS status) {
  return call.FailPlain(StatusToShellStatus(status), msg::kError, status);
}

Result<void> SetfdtListPaths(Invocation& call) {
  call.Print(msg::kPathsHeading);
  if (const Result<String> stored = ReadStoredPath()) call.Print(msg::kPath, *stored);
  for (const TextView path : TRY(PlatformPaths())) call.Print(msg::kPath, path);
  return {};
}

// Any text parses as a file's name, and the shell takes nearly any for one too, so a text is a device path only when
// it begins with a node of another kind.
Result<String> DevicePathTextOf(TextView argument) {
  String text = TRY(String::Copy(argument));
  const Result<DevicePath> parsed = DevicePathOfText(text);
  if (parsed && !parsed->First().Is(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP)) return text;
  if (!parsed && parsed.Status() != EFI_INVALID_PARAMETER) return Error(parsed.Status());

  const Owned<EFI_DEVICE_PATH_PROTOCOL> file(gShellLibProtocol->GetDevicePathFromFilePath(text.CStr()));
  if (!file) return Error(EFI_INVALID_PARAMETER);
  CHAR16* rendered =
      TRY(LocateProtocol<EFI_DEVICE_PATH_TO_TEXT_PROTOCOL>())->ConvertDevicePathToText(file.Get(), false, false);
  if (rendered == nullptr) return Error(EFI_OUT_OF_RESOURCES);
  return String::Adopt(rendered);
}

Result<void> SetfdtStorePath(Invocation& call, TextView argument) {
  call.Print(msg::kUpdating);
  const Result<String> text = argument.empty() ? String() : DevicePathTextOf(argument);
  const EFI_STATUS status = text ? StorePath(*text).Status() : text.Status();
  if (status == EFI_INVALID_PARAMETER) return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kInvalidPath, argument);
  if (status != EFI_SUCCESS) return Report(call, status);
  call.Print(text->empty() ? msg::kVariableDeleted : msg::kUpdated, *text);
  return {};
}

Result<void> Install(Invocation& call) {
  call.Print(msg::kInstalling);
  const Result<String> path = FdtInstallFromSources();
  if (path) return call.Print(msg::kInstalled, *path);
  const Error failure = path.Status() == EFI_INVALID_PARAMETER
                            ? call.FailPlain(SHELL_INVALID_PARAMETER, msg::kInvalidDevicePath)
                            : Report(call, path.Status());
  Ignore(SetfdtListPaths(call));
  return failure;
}

Result<void> Setfdt(Invocation& call) {
  if (const Result<void> parsed = call.Parse(kSetfdtOptions); !parsed) return Report(call, parsed.Status());
  if (call.Arguments().size() > 1) return Report(call, EFI_INVALID_PARAMETER);
  if (call.Arguments().empty() && !call.Has(u"-i")) return SetfdtListPaths(call);
  if (!call.Arguments().empty()) TRY(SetfdtStorePath(call, call.Argument(0)));
  return call.Has(u"-i") ? Install(call) : Result<void>();
}

Result<void> Dumpfdt(Invocation& call) {
  const void* table = FindConfigurationTable(EFI_DTB_TABLE_GUID);
  if (table == nullptr) {
    ConsolePrint(u"ERROR: Did not find the Fdt Blob.\n");
    return EFI_NOT_FOUND;
  }
  const Result<ByteSpan> tree = FdtBytesOf(table);
  if (!tree || !FdtPrintTree(*tree)) return Report(call, EFI_LOAD_ERROR);
  return {};
}

// Each words its own complaints, so the words are handed over unparsed.
constexpr Command kSetfdt = {
    .name = u"setfdt", .run = Setfdt, .help = msg::kSetfdtHelp, .syntax = CommandSyntax::kWords};
constexpr Command kDumpfdt = {
    .name = u"dumpfdt", .run = Dumpfdt, .help = msg::kDumpfdtHelp, .syntax = CommandSyntax::kWords};

template <const Command& kCommand>
SHELL_STATUS EFIAPI CommandHandler(EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL* /*self*/, EFI_SYSTEM_TABLE* /*system_table*/,
                                   EFI_SHELL_PARAMETERS_PROTOCOL* parameters, EFI_SHELL_PROTOCOL* shell) {
  return RunDynamicCommand(kCommands, kCommand, *parameters, *shell);
}

template <const Command& kCommand>
CHAR16* EFIAPI CommandGetHelp(EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL* /*self*/, const CHAR8* language) {
  Result<String> page = HiiStringGet(gStrings, kCommand.help, ViewOf(language));
  return page ? page->Release().ValueOr(nullptr) : nullptr;
}

template <const Command& kCommand>
constexpr EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL kDynamic = {kCommand.name.data(), CommandHandler<kCommand>,
                                                         CommandGetHelp<kCommand>};

}  // namespace

constinit const CommandSet kCommands = {
    .package_list = FDT_COMMANDS_PACKAGE_LIST_GUID, .packages = &msg::kPackages, .strings = &gStrings};

constinit EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL gSetfdtDynamicCommand = kDynamic<kSetfdt>;
constinit EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL gDumpfdtDynamicCommand = kDynamic<kDumpfdt>;

}  // namespace treeplant
