#include "shell/core/protocol/aliases.h"

#include "lib/base/text.h"
#include "lib/services/variable.h"
#include "shell/core/state/commands.h"

namespace shell {
namespace {

Result<String> VariableNameOf(TextView alias) {
  String name = TRY(String::Copy(alias));
  for (CHAR16& character : name) character = CharDowncase(character);
  return name;
}

}  // namespace

Result<TextVariable> ShellAliasRead(TextView alias) {
  if (alias.empty()) return Error(EFI_NOT_FOUND);
  return ReadTextVariable(TRY(VariableNameOf(alias)).CStr(), SHELL_ALIAS_VENDOR_GUID);
}

Result<void> ShellAliasStore(TextView command, TextView alias, bool is_volatile) {
  return WriteTextVariable(TRY(VariableNameOf(alias)).CStr(), SHELL_ALIAS_VENDOR_GUID, TRY(String::Copy(command)),
                           TextVariableAttributes(is_volatile));
}

Result<void> ShellAliasDefine(TextView command, TextView alias, bool may_replace, bool is_volatile) {
  if (ShellCommandIsAlias(alias)) return EFI_ACCESS_DENIED;
  if (command.empty()) return EFI_INVALID_PARAMETER;
  if (!may_replace) {
    const EFI_STATUS status = ShellAliasRead(alias).Status();
    if (status != EFI_NOT_FOUND) return status == EFI_SUCCESS ? EFI_ACCESS_DENIED : status;
    // An alias expands only once, so one that stood for another alias could never run.
    if (ShellAliasRead(command)) return EFI_ACCESS_DENIED;
  }
  return ShellAliasStore(command, alias, is_volatile);
}

Result<void> ShellAliasDelete(TextView alias) {
  if (ShellCommandIsAlias(alias)) return EFI_ACCESS_DENIED;
  if (alias.empty()) return EFI_INVALID_PARAMETER;
  return DeleteVariable(TRY(VariableNameOf(alias)).CStr(), SHELL_ALIAS_VENDOR_GUID);
}

Result<String> ShellAliasList() {
  String list;
  for (const auto& [name, vendor] : TRY(ListVariables())) {
    if (vendor != SHELL_ALIAS_VENDOR_GUID) continue;
    TRY(list.Append(name));
    TRY(list.Append(u';'));
  }
  return list;
}

}  // namespace shell
