// map: shows, adds, deletes and rebuilds the names of devices.

#include "lib/base/text.h"
#include "lib/device_path/text.h"
#include "lib/hii/strings.h"
#include "lib/services/collation.h"
#include "lib/services/protocol.h"
#include "lib/shell/command.h"
#include "lib/shell/numbers.h"
#include "shell/commands/files/messages.h"
#include "shell/core/protocol/mappings.h"
#include "shell/handles/index.h"
#include "uefi/block_io.h"

namespace shell::level2 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {
    {u"-d", OptionValue}, {u"-r"}, {u"-v"}, {u"-c"}, {u"-f"}, {u"-u"}, {u"-t", OptionValue}, {u"-sfo", OptionValue}};
// Of consistent names, in the order in which one is preferred.
constexpr TextView kMediumPrefixes[] = {u"HD", u"CD", u"FP", u"F"};

using Names = Vector<const SHELL_MAP_RECORD*>;

// Which devices are listed, and how.
struct Selection {
  bool verbose = false;
  bool consistent = false;
  bool normal = false;
  String pattern = {};
  TextView type = {};
};

Result<Names> NamesOf(EFI_HANDLE device) {
  Names names;
  const Result<DevicePathView> path = DevPathOfHandle(device);
  for (const SHELL_MAP_RECORD& map : ShellCommandMapList()) {
    if (path && map.DevicePath == *path) TRY(names.Append(&map));
  }
  return names;
}

Result<String> WithColon(TextView name) { return String::Join({name, name.ends_with(u':') ? u"" : u":"}); }

bool IsSelected(const String& name, const Selection& selection) {
  if (!selection.type.empty() && StartsWithNoCase(name, selection.type)) return true;
  if (!selection.pattern.empty()) return MatchesPattern(name.CStr(), selection.pattern.CStr());
  for (const TextView prefix : kMediumPrefixes) {
    if (selection.consistent && StartsWithNoCase(name, prefix)) return true;
  }
  const TextView stem = Left(name, name.View().find_last_not_of(u"0123456789:") + 1);
  return selection.normal && (stem == u"FS" || stem == u"BLK");
}

size_t ConsistentNameAmong(const Names& names) {
  for (const TextView prefix : kMediumPrefixes) {
    for (size_t i = 1; i < names.size(); ++i) {
      if (StartsWithNoCase(names[i]->MapName, prefix)) return i;
    }
  }
  return 0;
}

EFI_STRING_ID MapMediaTypeText(DevicePathView path) {
  constexpr UINT32 kFloppyProduct = 0x0604;
  for (const DeviceNodeView node : path.FirstInstance()) {
    if (node.Is(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP)) return msg::kMediaDisk;
    if (node.Is(MEDIA_DEVICE_PATH, MEDIA_CDROM_DP)) return msg::kMediaCdRom;
    if (node.type() == ACPI_DEVICE_PATH && ReadAt<UINT32>(node.data()).ValueOr(0) >> 16 == kFloppyProduct)
      return msg::kMediaFloppy;
  }
  return msg::kMediaUnknown;
}

bool MapIsRemovable(DevicePathView path) {
  for (const DeviceNodeView node : path) {
    if (node.type() == MESSAGING_DEVICE_PATH) return node.subtype() == MSG_SCSI_DP || node.subtype() == MSG_USB_DP;
  }
  return false;
}

// Whether the device was shown.
Result<bool> MapDisplayOne(Invocation& call, const Selection& selection, EFI_HANDLE device) {
  Names names = TRY(NamesOf(device));
  if (names.FindIf([&](const SHELL_MAP_RECORD* map) { return IsSelected(map->MapName, selection); }) == nullptr)
    return false;
  const SHELL_MAP_RECORD& map = *names.Take(selection.consistent && !selection.normal ? ConsistentNameAmong(names) : 0);
  String others;
  for (const SHELL_MAP_RECORD* other : names)
    TRY(StrAppendFormat(others, others.empty() ? u"%s" : u";%s", other->MapName));
  const String path = TRY(DevPathRenderText(map.DevicePath, {.display_only = true}));

  if (call.Has(u"-sfo")) {
    call.Print(msg::kMapRecord, map.MapName, path, selection.consistent ? u"" : others.View());
    return true;
  }
  call.Print(msg::kMapEntry, map.MapName, others, path);
  if (selection.verbose && selection.type.empty()) {
    const HiiText medium = call.Text(MapMediaTypeText(map.DevicePath));
    call.Print(msg::kMapDetails, HandleParsingHandleToIndex(device), TRY(HiiStringGet(medium.handle, medium.id)),
               MapIsRemovable(map.DevicePath) ? u"Yes" : u"No", TRY(ShellCurrentDirectoryOf(map)));
  }
  return true;
}

// File systems come first, then the block devices that hold none.
Result<void> MapDisplayAll(Invocation& call, const Selection& selection, TextView typed_name, bool has_heading) {
  if (has_heading) call.Print(call.Has(u"-sfo") ? msg::kSfoHeader : msg::kMapHeading, call.Name());
  bool has_shown = false;
  for (EFI_HANDLE device : TRY(HandlesWith(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID)))
    has_shown |= TRY(MapDisplayOne(call, selection, device));
  for (EFI_HANDLE device : TRY(HandlesWith(EFI_BLOCK_IO_PROTOCOL_GUID))) {
    if (!HasProtocol(device, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID))
      has_shown |= TRY(MapDisplayOne(call, selection, device));
  }
  if (has_shown) return {};
  // In place of the heading.
  const CursorPlace place = has_heading ? CursorPlace{0, RowStart().row - 1} : kAtCursor;
  call.PrintAt(place, typed_name.empty() ? msg::kNoMapping : msg::kMapNotFound, call.Name(), typed_name);
  return {};
}

Result<void> ShowName(Invocation& call, TextView name) {
  return MapDisplayAll(call, {.pattern = TRY(WithColon(name))}, name, true);
}

Result<void> MapDisplayByTypes(Invocation& call, Selection selection) {
  const TextView name = call.Argument(0);
  if (!name.empty()) selection.pattern = TRY(WithColon(name));
  const std::optional<TextView> types = call.Value(u"-t");
  if (!types && !selection.consistent && !selection.normal && name.empty()) return call.TooFewArguments();
  if (!types) return MapDisplayAll(call, selection, name, true);

  FirstFailure outcome;
  bool is_first = true;
  for (const TextView type : Split(Left(*types, types->size() - (types->ends_with(u',') ? 1 : 0)), u',')) {
    selection.type = Left(type, 2);
    const bool is_known = selection.type == u"cd" || selection.type == u"hd" || selection.type == u"fp";
    TRY(outcome.Note(is_known ? MapDisplayAll(call, selection, name, is_first) : call.InvalidArgument(type)));
    is_first = false;
  }
  return outcome.Get();
}

// At most one name of each device.
Result<void> MapDeleteAll(Invocation& call) {
  for (const TextView option : {u"-r", u"-v", u"-c", u"-f", u"-u", u"-t"}) {
    if (call.Has(option)) return call.Fail(SHELL_INVALID_PARAMETER, msg::kParametersConflict);
  }
  const std::optional<TextView> pattern = call.Value(u"-d");
  if (!pattern) return call.TooFewArguments();
  bool has_deleted = false;
  for (EFI_HANDLE device : TRY(HandlesWith(EFI_DEVICE_PATH_PROTOCOL_GUID))) {
    const Names names = TRY(NamesOf(device));
    const auto* found =
        names.FindIf([&](const SHELL_MAP_RECORD* map) { return MatchesPattern(map->MapName.CStr(), pattern->data()); });
    if (found != nullptr) has_deleted |= ShellCommandRemoveMap(TRY(String::Copy((*found)->MapName))).Ok();
  }
  if (!has_deleted) return call.Fail(SHELL_INVALID_PARAMETER, msg::kMapNotFound, *pattern);
  return {};
}

bool MapIsNameValid(TextView name) {
  for (const CHAR16 character : name) {
    if (!CharIsLetter(character) && !CharIsDecimalDigit(character)) return false;
  }
  return !name.empty();
}

// The target is a handle's number, or else a mapping with its colon.
Result<void> AddName(Invocation& call, TextView typed_name, TextView target) {
  EFI_HANDLE handle = HandleParsingIndexToHandle(ShellLibTextToUintn(target).ValueOr(0));
  if (handle == nullptr && !target.ends_with(u':')) return call.InvalidArgument(target);
  const String name = TRY(WithColon(typed_name));
  if (!MapIsNameValid(Left(name, name.size() - 1))) return call.InvalidArgument(typed_name);
  const SHELL_MAP_RECORD* map = ShellCommandFindMap(target);
  if (handle == nullptr && map == nullptr) return call.InvalidArgument(target);

  const Result<DevicePathView> path = handle != nullptr ? DevPathOfHandle(handle) : map->DevicePath.View();
  if (!path || !ShellSetMap(name, *path)) return call.Fail(SHELL_DEVICE_ERROR, msg::kMapNoTarget, target);
  return ShowName(call, typed_name);
}

Result<void> MapCommandMain(Invocation& call) {
  if (call.Has(u"-d")) return MapDeleteAll(call);
  Result<void> renewed = call.Has(u"-r") ? ShellCommandBuildInitialMaps() : Result<void>();
  if (renewed && call.Has(u"-u")) renewed = ShellCommandRefreshMaps();
  if (!renewed) return call.Fail(SHELL_UNSUPPORTED, msg::kStatus, renewed.Status());

  const bool verbose = call.Has(u"-v");
  if (call.Has(u"-c") || call.Has(u"-f") || call.Has(u"-t"))
    return MapDisplayByTypes(call, {.verbose = verbose, .consistent = call.Has(u"-c"), .normal = call.Has(u"-f")});
  if (call.Has(u"-r") || call.Has(u"-u") || call.Arguments().empty())
    return MapDisplayByTypes(call, {.verbose = verbose, .consistent = true, .normal = true});
  return call.Arguments().size() == 1 ? ShowName(call, call.Argument(0))
                                      : AddName(call, call.Argument(0), call.Argument(1));
}

}  // namespace

extern constexpr Command kMap = {
    .name = u"map", .run = MapCommandMain, .help = msg::kMapHelp, .options = kOptions, .arguments = AtMost(2)};

}  // namespace shell::level2
