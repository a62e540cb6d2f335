// dmpstore: shows, deletes, saves or loads the variables that a pattern and a vendor choose.

#include "lib/base/function_ref.h"
#include "lib/services/collation.h"
#include "lib/services/variable.h"
#include "lib/shell/replace.h"
#include "shell/commands/debug/messages.h"
#include "shell/commands/debug/variable_dump.h"
#include "shell/commands/debug/vendor_option.h"
#include "shell/core/state/hex_dump.h"

namespace shell::debug1 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {
    {u"-d"}, {u"-l", OptionValue}, {u"-s", OptionValue}, {u"-all"}, {u"-guid", OptionValue}};

struct Selection {
  const CHAR16* pattern;  // null for every name
  std::optional<EFI_GUID> vendor;

  bool Leaves(const auto& variable) const {
    return (vendor && *vendor != variable.vendor) ||
           (pattern != nullptr && !MatchesPattern(variable.name.CStr(), pattern));
  }
};

Error NothingChosen(Invocation& call, const Selection& selection) {
  const bool has_pattern = selection.pattern != nullptr;
  if (selection.vendor) {
    return call.Fail(SHELL_NOT_FOUND, has_pattern ? msg::kNoVariablesOfBoth : msg::kNoVariablesOfGuid,
                     *selection.vendor, selection.pattern);
  }
  return call.Fail(SHELL_NOT_FOUND, has_pattern ? msg::kNoVariablesOfName : msg::kNoVariables, selection.pattern);
}

// What the trouble with one variable makes of the command.
Result<void> AsCommandStatus(EFI_STATUS status) {
  if (!EFI_ERROR(status)) return {};
  return Error(status == EFI_DEVICE_ERROR || status == EFI_SECURITY_VIOLATION ? status : EFI_NOT_READY);
}

Result<String> DmpStoreAttributeText(UINT32 attributes) {
  constexpr struct {
    UINT32 bit;
    TextView name;
  } kNames[] = {{EFI_VARIABLE_NON_VOLATILE, u"NV"},
                {EFI_VARIABLE_RUNTIME_ACCESS, u"RT"},
                {kVolatileRuntimeVariable, u"BS"},  // runtime access implies it
                {EFI_VARIABLE_HARDWARE_ERROR_RECORD, u"HR"},
                {EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS, u"AW"},
                {EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS, u"AT"}};
  String text;
  for (const auto& [bit, name] : kNames) {
    if ((attributes & bit) != 0) TRY(StrAppendFormat(text, text.empty() ? u"%s" : u"+%s", name));
  }
  if (text.empty()) TRY(text.Assign(u"Invalid"));
  return text;
}

Result<void> PrintHeading(const Invocation& call, const VariableRecord& variable) {
  call.Print(msg::kVariableLine, TRY(DmpStoreAttributeText(variable.attributes)), variable.vendor, variable.name,
             variable.data.size());
  return {};
}

// From the last variable of the store to the first. A failure with one does not keep the others from their turn.
Result<void> DmpStoreWalkVariables(Invocation& call, const Selection& selection,
                                   FunctionRef<Result<void>(VariableName)> visit) {
  Result<Vector<VariableName>> names = ListVariables();
  if (!names) return Error(names.Status() == EFI_OUT_OF_RESOURCES ? EFI_OUT_OF_RESOURCES : EFI_DEVICE_ERROR);
  names->EraseIf([&selection](const VariableName& variable) { return selection.Leaves(variable); });
  if (names->empty()) return NothingChosen(call, selection);

  FirstFailure outcome;
  while (!names->empty()) {
    TRY(CheckBreak());
    TRY(outcome.Note(visit(names->TakeLast())));
  }
  return outcome.Get();
}

// Prints its heading. One that cannot be read is named only when it is to be saved, since the file will lack it.
Result<VariableRecord> Introduce(Invocation& call, VariableName name, bool is_saving) {
  Result<VariableContents> contents = ReadVariableWithAttributes(name.name.CStr(), name.vendor);
  if (contents.Status() == EFI_OUT_OF_RESOURCES) return call.Fail(SHELL_OUT_OF_RESOURCES, msg::kOutOfMemory);
  if (!contents && !is_saving) return Error(AsCommandStatus(contents.Status()).Status());
  if (!contents)
    return call.Fail(AsCommandStatus(contents.Status()).Status(), msg::kUnableToGet, name.vendor, name.name);
  VariableRecord variable = {std::move(name.name), name.vendor, contents->attributes, std::move(contents->data)};
  TRY(PrintHeading(call, variable));
  return variable;
}

Result<void> Show(Invocation& call, const Selection& selection) {
  return DmpStoreWalkVariables(call, selection, [&call](VariableName name) -> Result<void> {
    const VariableRecord variable = TRY(Introduce(call, std::move(name), false));
    return ShellCommandHexDump(2, 0, variable.data);
  });
}

// Also a variable that cannot be read: there may be no other cure for it.
Result<void> Delete(Invocation& call, const Selection& selection) {
  return DmpStoreWalkVariables(call, selection, [&call](VariableName variable) {
    const CHAR16* name = variable.name.CStr();
    const Result<VariableContents> contents = ReadVariableWithAttributes(name, variable.vendor);
    const EFI_STATUS status = WriteVariable(name, variable.vendor, contents ? contents->attributes : 0, {}).Status();
    call.Print(msg::kVariableDeleted, variable.vendor, variable.name, status);
    return AsCommandStatus(status);
  });
}

// An older file of that name stays until the new one is whole. A variable that cannot be read fails the command, but
// the others are saved.
Result<void> Save(Invocation& call, const Selection& selection, TextView name) {
  Result<FileReplacement> file = FileReplacement::Begin(name);
  if (!file) return call.Fail(SHELL_INVALID_PARAMETER, msg::kCannotOpenFile, name);
  call.Print(msg::kSavingVariables, name);
  Bytes dump;
  const Result<void> walked = DmpStoreWalkVariables(call, selection, [&](VariableName chosen) -> Result<void> {
    const VariableRecord variable = TRY(Introduce(call, std::move(chosen), true));
    return dump.AppendAll(TRY(EncodeVariableRecord(variable)));
  });
  if (dump.empty() || walked.Status() == EFI_ABORTED || walked.Status() == EFI_OUT_OF_RESOURCES) return walked;
  if (const Result<void> written = file->Write(dump); !written) {
    return call.Fail(AsCommandStatus(written.Status()).Status(), msg::kWriteFileError, name);
  }
  if (!file->Commit()) return call.Fail(SHELL_INVALID_PARAMETER, msg::kCannotDeleteFile, name);
  return walked;
}

// The whole file is checked before anything is set.
Result<void> DmpStoreLoadFile(Invocation& call, const Selection& selection, TextView name) {
  const Result<ShellFile> file = ShellLibOpenFileByName(name);
  if (!file) return call.Fail(SHELL_INVALID_PARAMETER, msg::kCannotOpenFile, name);
  call.Print(msg::kLoadingVariables, name);
  const Result<Bytes> contents = file->ReadAll();
  Result<Vector<VariableRecord>> variables = contents ? DecodeVariableDump(*contents) : Error(EFI_VOLUME_CORRUPTED);
  // A file that can't be read whole is as bad as a damaged one: nothing of it is chosen.
  if (variables.Status() == EFI_VOLUME_CORRUPTED) {
    call.Complain(msg::kBadDumpFormat);
    return NothingChosen(call, selection);
  }
  TRY(variables.Status());
  variables->EraseIf([&selection](const VariableRecord& variable) { return selection.Leaves(variable); });
  if (variables->empty()) return NothingChosen(call, selection);

  FirstFailure outcome;
  for (const VariableRecord& variable : *variables) {
    TRY(PrintHeading(call, variable));
    const Result<void> set = WriteVariable(variable.name.CStr(), variable.vendor, variable.attributes, variable.data);
    if (!set) call.Complain(msg::kVariableNotSet, variable.name, set.Status());
    TRY(outcome.Note(AsCommandStatus(set.Status())));
  }
  return outcome.Get();
}

Result<void> CheckConflicts(Invocation& call) {
  const auto conflict = [&call](TextView one, TextView other) {
    return call.Fail(SHELL_INVALID_PARAMETER, msg::kFlagsConflict, one, other);
  };
  if (call.Has(u"-all") && call.Has(u"-guid")) return conflict(u"-all", u"-guid");
  if (call.Has(u"-l") && call.Has(u"-s")) return conflict(u"-l", u"-s");
  if ((call.Has(u"-l") || call.Has(u"-s")) && call.Has(u"-d")) return conflict(u"-l or -s", u"-d");
  return {};
}

Result<void> DmpStoreCommandMain(Invocation& call) {
  TRY(CheckConflicts(call));
  Selection selection = {call.Arguments().empty() ? nullptr : call.Argument(0).data(), std::nullopt};
  // A bare -guid means the standard's own GUID, as no -guid does.
  if (!call.Has(u"-all")) selection.vendor = call.Value(u"-guid") ? TRY(VendorOption(call)) : EFI_GLOBAL_VARIABLE;

  const bool saves = call.Has(u"-s");
  const std::optional<TextView> file = TRY(call.CheckedValue(saves ? u"-s" : u"-l"));
  if (!file) return call.Has(u"-d") ? Delete(call, selection) : Show(call, selection);
  if (ShellLibIsDirectory(*file)) return call.Fail(SHELL_INVALID_PARAMETER, msg::kFileIsDirectory, *file);
  return saves ? Save(call, selection, *file) : DmpStoreLoadFile(call, selection, *file);
}

}  // namespace

extern constexpr Command kDmpStore = {.name = u"dmpstore",
                                      .run = DmpStoreCommandMain,
                                      .help = msg::kDmpstoreHelp,
                                      .options = kOptions,
                                      .arguments = AtMost(1)};

}  // namespace shell::debug1
