// ver: the versions of the shell and of the firmware.
#include "lib/base/tables.h"
#include "lib/shell/command.h"
#include "shell/commands/console/messages.h"
#include "shell/core/state/build_settings.h"

namespace shell::level3 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-s"}, {u"-terse"}, {u"-t"}, {u"-_pa"}};

constexpr TextView kShellLevelNames[] = {u"Minimal", u"Scripting", u"Basic", u"Interactive"};
static_assert(PcdShellSupportLevel < std::size(kShellLevelNames));

constexpr size_t kAddressBits = 8 * sizeof(UINTN);

void PrintSuppliers(Invocation& call) {
  const UINT32 revision = gST->Hdr.Revision;
  call.Print(msg::kVerSupplier, PcdShellSupplier);
  call.Print(msg::kVerFirmware, revision >> 16, revision & 0xFFFF, gST->FirmwareVendor, gST->FirmwareRevision);
}

Result<void> VerCommandMain(Invocation& call) {
  const UINT32 major = gShellLibProtocol->MajorVersion;
  const UINT32 minor = gShellLibProtocol->MinorVersion;
  if (call.Has(u"-s")) {
    call.PrintAt(RowStart(), msg::kVerNumber, major, minor);
  } else {
    call.PrintAt(RowStart(), msg::kVerShell, kShellLevelNames[PcdShellSupportLevel], major, minor);
    if (!call.Has(u"-terse") && !call.Has(u"-t")) PrintSuppliers(call);
  }
  if (call.Has(u"-_pa")) ShellLibPrint(u"%d\r\n", kAddressBits);
  return {};
}

}  // namespace

extern constexpr Command kVer = {
    .name = u"ver",
    .run = VerCommandMain,
    .help = msg::kVerHelp,
    .options = kOptions,
    .arguments = Exactly(0),
};

}  // namespace shell::level3
