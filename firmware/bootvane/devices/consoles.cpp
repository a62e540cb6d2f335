/*
 * Keeps three things in step: the console variables with their device paths, the drivers on those
 * devices, and the console entries of the system table. Connecting a variable starts the devices
 * that it names, and binding then points the table at one that is present. Each binding also
 * renews the table's checksum. If the named devices fail, the code falls back on other devices
 * with the same protocol.
 */
#include "bootvane/devices/consoles.h"

#include "bootvane/devices/connect.h"
#include "bootvane/reports.h"
#include "bootvane/settings.h"
#include "lib/base/debug.h"
#include "lib/base/text.h"
#include "lib/device_path/text.h"
#include "lib/services/performance.h"
#include "lib/services/protocol.h"

namespace bootvane {
namespace {

// One of the system table's consoles. Its handle and its interface only ever change together.
template <typename Protocol>
struct Console {
  const CHAR16* variable;
  // Both references lead into the system table itself, so binding changes the table even through a
  // const Console.
  EFI_HANDLE& handle;
  Protocol*& interface;

  // The handle may be gone, so it is looked up before it is used.
  bool IsSound() const {
    const Result<Vector<EFI_HANDLE>> devices = HandlesWith(Protocol::kGuid);
    // A restarted driver may put a new interface on the same handle, so the pointer is compared as
    // well.
    return devices && devices->Contains(handle) && FindProtocol<Protocol>(handle) == interface;
  }

  Result<void> BindTo(EFI_HANDLE device) const {
    // Failing here leaves both the interface and the handle as they were.
    interface = TRY(HandleProtocol<Protocol>(device));
    handle = device;
    UpdateSystemTableCrc();
    // Inputs have no mode, so this must not even be compiled for them. Mode 0 is the one that
    // every text output supports.
    if constexpr (std::same_as<Protocol, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL>) {
      constexpr INT32 kModeNeverSet = -1;
      if (interface->Mode->Mode == kModeNeverSet) interface->SetMode(interface, 0);
    }
    return {};
  }

  Result<void> BindToFirstOf(DeviceNodes paths) const {
    for (const DeviceNodes instance : paths.Instances()) {
      const DevicePath path = TRY(DevPathDuplicate(instance));
      const Result<LocatedDevice> device = LocateDevice(path, Protocol::kGuid);
      // A path that leads nowhere, or a device that can't be bound, only moves the search to the
      // next instance.
      if (device && BindTo(device->handle)) return {};
    }
    return Error(EFI_NOT_FOUND);
  }

  Result<void> BindToAny() const {
    const Vector<EFI_HANDLE> devices = TRY(HandlesWith(Protocol::kGuid));
    return devices.empty() ? Error(EFI_NOT_FOUND) : BindTo(devices.front());
  }
};

// Built anew at each call, so the references are to the table that gST points to at that time.
Console<EFI_SIMPLE_TEXT_INPUT_PROTOCOL> Input() { return {u"ConIn", gST->ConsoleInHandle, gST->ConIn}; }
Console<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL> Output() { return {u"ConOut", gST->ConsoleOutHandle, gST->ConOut}; }
Console<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL> Errors() { return {u"ErrOut", gST->StandardErrorHandle, gST->StdErr}; }

// A console whose device has gone must not stay in the table, even if its variable names no other.
void BindSystemTableConsole(const auto& console) {
  if (console.IsSound()) return;
  const DevicePath paths = ReadPathVariable(console.variable, EFI_GLOBAL_VARIABLE).ValueOr({});
  // A console that never had a device keeps its null handle if its variable leads to none.
  if (!console.BindToFirstOf(paths) && console.handle != nullptr) Ignore(console.BindToAny());
}

Result<DevicePath> ConsolePathFromVariableOrDefault(const CHAR16* name, TextView default_text) {
  Result<DevicePath> stored = ReadPathVariable(name, EFI_GLOBAL_VARIABLE);
  // Only a missing variable is replaced by the default; any other error goes to the caller, and
  // the stored value stays.
  if (stored.Status() != EFI_NOT_FOUND || default_text.empty()) return stored;
  DevicePath paths;
  // Each part between semicolons becomes an instance of its own: "A;B" gives two.
  for (const TextView text : Split(default_text, ';')) TRY(paths.AppendInstance(TRY(DevPathParseText(text))));
  SetOrReport(name, EFI_GLOBAL_VARIABLE, kStoredRuntimeVariable, paths.bytes());
  return paths;
}

void ConnectOrComplain(DeviceNodes paths) {
  for (const DeviceNodes instance : paths.Instances()) {
    const Result<void> connected = ConnectPathInstances(instance);
    if (connected || !DebugOnlyCodeEnabled()) continue;
    DebugMessage(DBGLVL_ERROR, "Fail to start the console with the Device Path '%s'. (Error '%r')\n",
                 PathToDisplayText(instance).ValueOr({}), connected.Status());
  }
}

Result<void> StartConsoleFromPaths(const auto& console, DeviceNodes paths) {
  ConnectOrComplain(paths);
  // Goes from the best choice to the weakest: a named device, the present one if it still works,
  // then any other. Everything is connected only when all of these fail, as that takes longest.
  if (console.BindToFirstOf(paths) || console.IsSound() || console.BindToAny()) return {};
  ConnectEverything();
  // ConnectEverything may have bound this console already, so that is checked before any device is
  // taken.
  return console.IsSound() ? Result<void>() : console.BindToAny();
}

// Connects one device of a variable, and takes it out of the variable if it can't be reached.
// Running out of memory says nothing about the device, so the entry then stays.
Result<void> ConnectConsoleInstance(const CHAR16* name, DeviceNodes instance) {
  // A USB device that is not plugged in today may be tomorrow.
  if (IsUsbShortForm(instance.First())) return ConnectUsbShortForm(UsbHost::kAny, TRY(DevPathDuplicate(instance)));
  const Result<void> connected = ConnectPathInstances(instance);
  // An empty instance is a prefix of every other, and would take them along.
  if (!connected && connected.Status() != EFI_OUT_OF_RESOURCES && !instance.empty()) {
    Ignore(UpdateConsoleVariable(name, std::nullopt, instance));
  }
  return connected;
}

}  // namespace

Result<DevicePath> ReadPathVariable(const CHAR16* name, const EFI_GUID& vendor) {
  const Bytes stored = TRY(ReadVariable(name, vendor));
  // The parsed view points into the local bytes, so the path is copied before they go.
  return DevPathDuplicate(TRY(DevicePathView::Parse(stored)));
}

Result<DevicePath> PathRemovePartMatches(DeviceNodes multi, DeviceNodes single) {
  DevicePath kept;
  for (const DeviceNodes instance : multi.Instances()) {
    // Either path may be the beginning of the other. With A/B as the single path, A, A/B and A/B/C
    // are dropped, while A/D is kept.
    if (!instance.StartsWith(single) && !single.StartsWith(instance)) TRY(kept.AppendInstance(instance));
  }
  return kept;
}

bool ConsoleVariableIsNv(TextView name) {
  constexpr TextView kSuffix = u"Dev";
  // "ConOutDev" is volatile and "ConOut" is stored. The suffix alone, "Dev", counts as an ordinary
  // name and is stored.
  return name.size() <= kSuffix.size() || !name.ends_with(kSuffix);
}

Result<void> UpdateConsoleVariable(const CHAR16* name, std::optional<DeviceNodes> add,
                                   std::optional<DeviceNodes> remove) {
  if (!add && !remove) return Error(EFI_UNSUPPORTED);
  Result<DevicePath> stored = ReadPathVariable(name, EFI_GLOBAL_VARIABLE);
  // A missing or malformed list counts as empty. Other errors end the update, so that a list which
  // merely couldn't be read is not overwritten.
  const bool has_no_paths = stored.Status() == EFI_NOT_FOUND || stored.Status() == EFI_INVALID_PARAMETER;
  DevicePath paths = has_no_paths ? DevicePath() : TRY(stored);
  if (remove) paths = TRY(PathRemovePartMatches(paths, *remove));
  // Removal comes first, so a path given for both ends up in the list. An instance that is already
  // there keeps its place; a new one replaces its partial matches and goes to the end.
  if (add && !PathHasInstance(paths, *add)) {
    paths = TRY(PathRemovePartMatches(paths, *add));
    TRY(paths.AppendInstance(*add));
  }
  const UINT32 attributes = ConsoleVariableIsNv(name) ? kStoredRuntimeVariable : kVolatileRuntimeVariable;
  // Writing no data deletes the variable, so an empty list is never stored.
  return SetVariableReportingErrors(name, EFI_GLOBAL_VARIABLE, attributes, paths.empty() ? ByteSpan() : paths.bytes());
}

Result<void> ConnectConsoleVariable(const CHAR16* name) {
  const Result<DevicePath> paths = ReadPathVariable(name, EFI_GLOBAL_VARIABLE);
  if (!paths) return Error(EFI_UNSUPPORTED);
  bool has_connected = false;
  // Every instance is tried, even after a success. The loop runs over its own copy of the list, so
  // entries may be removed from the variable meanwhile.
  for (const DeviceNodes instance : paths->Instances()) has_connected |= ConnectConsoleInstance(name, instance).Ok();
  return has_connected ? EFI_SUCCESS : EFI_NOT_FOUND;
}

void BindSystemTableConsoles() {
  BindSystemTableConsole(Input());
  BindSystemTableConsole(Output());
  BindSystemTableConsole(Errors());
}

Result<void> ConnectAllConsoles() {
  // Without any output the function ends here: the other consoles are not connected, and the table
  // is not bound anew.
  TRY(ConnectConsoleVariable(Output().variable));
  if (PerfLibMeasurementEnabled()) {
    constexpr UINT64 kSinceCounterStart = 1;
    Ignore(PerfLibBeginMeasurement(nullptr, "ConOut", "BDS", kSinceCounterStart));
    Ignore(PerfLibFinishMeasurement(nullptr, "ConOut", "BDS", 0));
  }
  Ignore(ConnectConsoleVariable(Input().variable));
  Ignore(ConnectConsoleVariable(Errors().variable));
  BindSystemTableConsoles();
  return {};
}

void ConnectEverything() {
  Ignore(ConnectAllConsoles());
  ConnectUntilNoDispatch();
  // The second pass reaches consoles whose drivers were only dispatched in between.
  Ignore(ConnectAllConsoles());
}

Result<void> StartBoardConsoles() {
  const DevicePath output = ConsolePathFromVariableOrDefault(Output().variable, kDefaultConsoleOutput).ValueOr({});
  const DevicePath input = ConsolePathFromVariableOrDefault(Input().variable, kDefaultConsoleInput).ValueOr({});
  const DevicePath errors = ConsolePathFromVariableOrDefault(Errors().variable, kDefaultConsoleOutput).ValueOr({});
  TRY(StartConsoleFromPaths(Output(), output));
  TRY(StartConsoleFromPaths(Input(), input));
  // Errors fall back on the output's device, so the output has to be started first.
  return StartConsoleFromPaths(Errors(), errors) ? Result<void>() : Errors().BindTo(gST->ConsoleOutHandle);
}

void UpdateSystemTableCrc() {
  // The checksum covers the header that contains it, so the field must be zero during the
  // calculation.
  UINT32 crc = gST->Hdr.CRC32 = 0;
  gBS->CalculateCrc32(gST, gST->Hdr.HeaderSize, &crc);
  gST->Hdr.CRC32 = crc;
}

}  // namespace bootvane
