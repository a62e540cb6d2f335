// bcfg: lists and edits the boot and driver options.

#include "lib/base/text.h"
#include "lib/device_path/text.h"
#include "lib/services/console.h"
#include "shell/commands/boot/operations.h"
#include "shell/core/state/hex_dump.h"

namespace shell::bcfg {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-v"}, {u"-opt", OptionMaxValue}};

enum BCFG_OPERATION_TYPE : UINT8 {
  BcfgDump,
  BcfgAdd,
  BcfgAddPartition,
  BcfgAddHandle,
  BcfgRemove,
  BcfgMove,
  BcfgOptionalData,
};

struct Verb {
  TextView word;
  BCFG_OPERATION_TYPE type;
  size_t operands;
};

constexpr Verb kVerbs[] = {{u"dump", BcfgDump, 0},      {u"add", BcfgAdd, 3},   {u"addp", BcfgAddPartition, 3},
                           {u"addh", BcfgAddHandle, 3}, {u"rm", BcfgRemove, 1}, {u"mv", BcfgMove, 2}};

struct BCFG_OPERATION {
  BCFG_OPERATION_TYPE Type = BcfgOptionalData;
  UINT64 Number1 = 0;  // a position
  UINT64 Number2 = 0;  // a second one, or a handle's number
  TextView FileName = {};
  TextView Description = {};
};

const Verb* FindVerb(TextView word) {
  for (const Verb& verb : kVerbs) {
    if (EqualsNoCase(word, verb.word)) return &verb;
  }
  return nullptr;
}

Result<BCFG_OPERATION> ParseOperands(Invocation& call, BCFG_OPERATION_TYPE type, std::span<const TextView> words,
                                     size_t count) {
  BCFG_OPERATION operation{type};
  if (type == BcfgDump) return operation;
  operation.Number1 = TRY(call.Number(words[0], true));
  const bool is_addition = type != BcfgRemove && type != BcfgMove;
  if (!is_addition && operation.Number1 >= count) return call.Fail(SHELL_INVALID_PARAMETER, msg::kOutOfRange, count);
  if (type == BcfgMove || type == BcfgAddHandle) operation.Number2 = TRY(call.Number(words[1], true));
  if (type == BcfgMove && (operation.Number2 == operation.Number1 || operation.Number2 >= count)) {
    return call.Fail(SHELL_INVALID_PARAMETER, msg::kOutOfRange, count);
  }
  if (is_addition) {
    operation.FileName = words[1];
    operation.Description = words[2];
  }
  return operation;
}

// Of several operations on one line the last is carried out.
Result<BCFG_OPERATION> ParseOperation(Invocation& call, size_t count) {
  BCFG_OPERATION operation;
  for (std::span<const TextView> words = call.Arguments().subspan(1); !words.empty();) {
    const Verb* verb = FindVerb(words[0]);
    if (call.Has(u"-v") && (verb == nullptr || verb->type != BcfgDump))
      return call.InvalidArgument(u"-v (without dump)");
    if (verb == nullptr) return call.InvalidArgument(words[0]);
    if (words.size() <= verb->operands) return call.TooFewArguments();
    operation = TRY(ParseOperands(call, verb->type, words.subspan(1), count));
    words = words.subspan(1 + verb->operands);
  }
  return operation;
}

Result<void> DumpOption(Invocation& call, const OptionList& list, size_t position) {
  constexpr UINTN kIndent = 2;
  const UINT16 number = list.order[position];
  const LOAD_OPTION_RECORD option = TRY(ReadOption(call, list.kind, number, msg::kCannotRead));
  const String path = TRY(DevPathRenderText(option.path, {.display_only = true}));
  call.Print(msg::kOption, position, OptionName(list.kind, number).View(), option.description,
             option.has_path ? path.CStr() : nullptr, option.optional_data.empty() ? u'N' : u'Y');
  return call.Has(u"-v") ? ShellCommandHexDump(kIndent, 0, option.optional_data) : Result<void>();
}

Result<void> BcfgDumpOptions(Invocation& call, const OptionList& list) {
  if (list.order.empty()) call.Print(msg::kNoOptions);
  FirstFailure outcome;
  for (size_t position = 0; position < list.order.size(); ++position)
    TRY(outcome.Note(DumpOption(call, list, position)));
  return outcome.Get();
}

Result<void> StoreOrder(Invocation& call, const OptionList& list) {
  if (WriteOrder(list.kind, list.order)) return {};
  return call.Fail(SHELL_INVALID_PARAMETER, msg::kCannotWrite, OrderName(list.kind));
}

Result<void> BcfgAddOption(Invocation& call, OptionList& list, const BCFG_OPERATION& operation, DeviceNodes path) {
  const LoadOption option = TRY(MakeLoadOption(operation.Description, path));
  Result<UINT16> free = NextFreeOptionNumber(list.kind);
  if (free.Status() == EFI_NOT_FOUND) return call.Fail(SHELL_INVALID_PARAMETER, msg::kNoFreeOption);
  const UINT16 number = TRY(free);
  const size_t position = operation.Number1 < list.order.size() ? operation.Number1 : list.order.size();
  TRY(list.order.Insert(position, number));

  call.Print(msg::kTarget, number);
  const NumberedName name = OptionName(list.kind, number);
  if (!WriteLoadOption(list.kind, number, option))
    return call.Fail(SHELL_INVALID_PARAMETER, msg::kCannotSet, name.View());
  TRY(StoreOrder(call, list));
  ConsolePrint(u"bcfg: Add %s as %x\n", name.View(), position);
  return {};
}

Result<void> BcfgRemoveOption(Invocation& call, OptionList& list, size_t position) {
  const UINT16 number = list.order.Take(position);
  // A damaged order may list the option twice, and the other entry still needs it.
  if (!list.order.Contains(number) && !DeleteLoadOption(list.kind, number)) {
    return call.Fail(SHELL_INVALID_PARAMETER, msg::kCannotWrite, OptionName(list.kind, number).View());
  }
  return StoreOrder(call, list);
}

Result<void> BcfgMoveOption(Invocation& call, OptionList& list, size_t from, size_t to) {
  TRY(list.order.Insert(to, list.order.Take(from)));
  return StoreOrder(call, list);
}

Result<void> BcfgCommandMain(Invocation& call) {
  const std::optional<TextView> optional_data = TRY(call.CheckedValue(u"-opt"));
  if (call.Arguments().size() < (optional_data ? 1U : 2U)) return call.TooFewArguments();
  const bool is_boot = EqualsNoCase(call.Argument(0), u"boot");
  if (!is_boot && !EqualsNoCase(call.Argument(0), u"driver")) return call.Fail(SHELL_INVALID_PARAMETER, msg::kNoKind);
  const OptionKind kind = is_boot ? OptionKind::kBoot : OptionKind::kDriver;
  Result<Vector<UINT16>> order = ReadOrder(kind);
  if (!order && order.Status() != EFI_OUT_OF_RESOURCES) {
    return call.Fail(SHELL_INVALID_PARAMETER, msg::kCannotRead, OrderName(kind));
  }
  OptionList list{kind, TRY(order)};

  const BCFG_OPERATION operation = TRY(ParseOperation(call, list.order.size()));
  switch (operation.Type) {
    case BcfgDump: return BcfgDumpOptions(call, list);
    case BcfgAdd: return BcfgAddOption(call, list, operation, TRY(PathOfFile(call, operation.FileName)));
    case BcfgAddPartition:
      return BcfgAddOption(call, list, operation, TRY(PathFromPartition(call, operation.FileName)));
    case BcfgAddHandle: return BcfgAddOption(call, list, operation, TRY(PathOfHandle(call, kind, operation.Number2)));
    case BcfgRemove: return BcfgRemoveOption(call, list, operation.Number1);
    case BcfgMove: return BcfgMoveOption(call, list, operation.Number1, operation.Number2);
    case BcfgOptionalData: break;
  }
  return BcfgSetOptionalData(call, list, *optional_data);
}

}  // namespace

Result<LOAD_OPTION_RECORD> ReadOption(Invocation& call, OptionKind kind, UINT16 number, EFI_STRING_ID unreadable) {
  Result<LOAD_OPTION_RECORD> option = LoadOptionFromVariable(kind, number, LoadOption::Path::kOptional);
  if (option || option.Status() == EFI_OUT_OF_RESOURCES) return option;
  return call.Fail(SHELL_INVALID_PARAMETER, option.Status() == EFI_VOLUME_CORRUPTED ? msg::kCorrupt : unreadable,
                   OptionName(kind, number).View());
}

extern constexpr Command kBcfg = {
    .name = u"bcfg", .run = BcfgCommandMain, .help = msg::kBcfgHelp, .options = kOptions, .affects_last_error = false};

}  // namespace shell::bcfg
