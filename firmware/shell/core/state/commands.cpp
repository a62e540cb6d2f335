#include "shell/core/state/commands.h"

#include "lib/base/text.h"
#include "lib/hii/strings.h"
#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "shell/core/state/build_settings.h"
#include "shell/core/state/handle_paths.h"
#include "shell/core/state/maps.h"
#include "shell/core/state/script_stack.h"

namespace shell {
namespace {

// The shell's own names are ASCII, so they sort and match without a call into the firmware.
constinit Vector<SHELL_COMMAND_RECORD> gShellCommandRecords;
constinit Vector<CommandAlias> gShellAliasRecords;
constinit String gProfileList;

// The index of the first record that does not sort before the name.
size_t PlaceOfCommand(TextView name) {
  size_t low = 0;
  for (size_t high = gShellCommandRecords.size(); low < high;) {
    const size_t middle = (low + high) / 2;
    if (CompareNoCase(gShellCommandRecords[middle].command->name, name) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

Result<void> AddProfile(TextView profile) {
  if (gProfileList.View().contains(profile)) return {};
  return StrAppendFormat(gProfileList, gProfileList.empty() ? u";%s;" : u"%s;", profile);
}

}  // namespace

constinit EFI_UNICODE_COLLATION_PROTOCOL* gShellCollation = nullptr;

Result<void> CommandInit() {
  if (gShellCollation == nullptr) gShellCollation = FindProtocol<EFI_UNICODE_COLLATION_PROTOCOL>();
  return gShellCollation != nullptr ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

Result<void> CommandLibConstructor() {
  ShellCommandResetSwitches();
  // Names, aliases and patterns are all compared through it.
  if (!CommandInit()) return RefuseStart("Unicode collation 2 protocol");
  return {};
}

void CommandLibDestructor() {
  gShellCommandRecords = {};
  gShellAliasRecords = {};
  gProfileList = {};
  gShellCollation = nullptr;
  ShellCommandFreeMaps();
  FreeHandlePathList();
}

Result<void> ShellCommandRegister(const CommandSet& set, const Command& command) {
  if (set.support_level > PcdShellSupportLevel) return Error(EFI_UNSUPPORTED);
  if (ShellCommandIsKnown(command.name)) return Error(EFI_ALREADY_STARTED);
  TRY(AddProfile(set.profile));
  return gShellCommandRecords.Insert(PlaceOfCommand(command.name), {&set, &command});
}

std::span<const SHELL_COMMAND_RECORD> ShellCommandList() { return gShellCommandRecords; }

TextView ShellCommandProfiles() { return gProfileList; }

const SHELL_COMMAND_RECORD* ShellCommandFindRegistered(TextView name) {
  // Where a name of this look was found last. A script asks for the same few again and again.
  static constinit UINT16 hints[64] = {};
  if (name.empty()) return nullptr;
  UINT16& place = hints[(name.front() + 3 * name.back() + 7 * name.size()) % std::size(hints)];
  if (place < gShellCommandRecords.size() && gShellCommandRecords[place].command->name == name) {
    return &gShellCommandRecords[place];
  }
  place = static_cast<UINT16>(PlaceOfCommand(name));
  if (place == gShellCommandRecords.size()) return nullptr;
  const SHELL_COMMAND_RECORD& record = gShellCommandRecords[place];
  return EqualsNoCase(record.command->name, name) ? &record : nullptr;
}

Result<EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL*> ShellCommandLookUpDynamic(TextView name) {
  const Result<Vector<EFI_HANDLE>> handles = HandlesWith(EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL_GUID);
  if (handles.Status() == EFI_NOT_FOUND) return nullptr;
  TRY(handles.Status());
  const Terminated terminated(name);
  const CHAR16* wanted = TRY(terminated.CStr());
  for (const EFI_HANDLE handle : *handles) {
    auto* dynamic = FindProtocol<EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL>(handle);
    if (dynamic == nullptr || dynamic->CommandName == nullptr) continue;
    if (gShellCollation->StriColl(gShellCollation, dynamic->CommandName, wanted) == 0) return dynamic;
  }
  return nullptr;
}

EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL* ShellCommandFindDynamic(TextView name) {
  return ShellCommandLookUpDynamic(name).ValueOr(nullptr);
}

Result<CommandOutcome> ShellCommandDispatch(TextView name, const SHELL_COMMAND_RECORD* known) {
  if (const SHELL_COMMAND_RECORD* record = known != nullptr ? known : ShellCommandFindRegistered(name)) {
    return CommandOutcome{RunCommand(*record->set, *record->command), record->command->affects_last_error};
  }
  EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL* dynamic = TRY(ShellCommandLookUpDynamic(name));
  if (dynamic == nullptr) return Error(EFI_NOT_FOUND);
  return CommandOutcome{dynamic->Handler(dynamic, gST, gShellLibParameters, gShellLibProtocol), true};
}

Result<String> ShellCommandHelpText(TextView name) {
  if (const SHELL_COMMAND_RECORD* record = ShellCommandFindRegistered(name)) {
    return HiiStringGet(*record->set->strings, record->command->help);
  }
  EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL* dynamic = ShellCommandFindDynamic(name);
  CHAR16* help = dynamic != nullptr && dynamic->GetHelp != nullptr ? dynamic->GetHelp(dynamic, "en") : nullptr;
  if (help == nullptr) return Error(EFI_NOT_FOUND);
  return String::Adopt(help);
}

std::optional<TextView> ShellCommandManFileName(TextView name) {
  const SHELL_COMMAND_RECORD* record = ShellCommandFindRegistered(name);
  if (record == nullptr) return std::nullopt;
  return record->set->man_file;
}

Result<void> ShellCommandAddAlias(const CommandAlias& alias) {
  size_t place = 0;
  while (place < gShellAliasRecords.size() && CompareNoCase(gShellAliasRecords[place].alias, alias.alias) < 0) ++place;
  return gShellAliasRecords.Insert(place, alias);
}

std::span<const CommandAlias> ShellCommandAliasList() { return gShellAliasRecords; }

bool ShellCommandIsAlias(TextView name) {
  return gShellAliasRecords.FindIf([name](const CommandAlias& record) {
    return EqualsNoCase(record.alias, name) || EqualsNoCase(record.command, name);
  }) != nullptr;
}

}  // namespace shell
