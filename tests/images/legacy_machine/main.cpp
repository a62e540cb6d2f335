// The parts of an older machine: a 16550 serial port, and a BIOS compatibility service with a floppy drive and three
// disks. A legacy boot prints the disks' priorities and switches the machine off.

#include "lib/device_path/device_path.h"
#include "lib/services/console.h"
#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "lib/services/variable.h"
#include "uefi/legacy_boot.h"
#include "uefi/serial_io.h"

namespace {

constinit BBS_TABLE gTable[] = {{.DeviceType = BBS_TYPE_FLOPPY},
                                {.DeviceType = BBS_TYPE_HARDDRIVE},
                                {.DeviceType = BBS_TYPE_HARDDRIVE},
                                {.DeviceType = BBS_TYPE_HARDDRIVE}};

EFI_STATUS EFIAPI GetBbsInfo(LEGACY_BOOT_PROTOCOL* /*self*/, UINT16* /*disk_count*/, void** /*disks*/, UINT16* count,
                             BBS_TABLE** table) {
  *count = std::size(gTable);
  *table = gTable;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI LegacyBoot(LEGACY_BOOT_PROTOCOL* /*self*/, const BBS_BBS_DEVICE_PATH* /*device*/,
                             UINT32 /*options_size*/, const void* /*options*/) {
  ConsolePrint(u"priorities: %x %x %x\r\n", +gTable[1].BootPriority, +gTable[2].BootPriority, +gTable[3].BootPriority);
  gRT->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
  return EFI_DEVICE_ERROR;
}

EFI_STATUS EFIAPI GetControl(EFI_SERIAL_IO_PROTOCOL* /*self*/, UINT32* control) {
  *control = 0;
  return EFI_SUCCESS;
}

constinit LEGACY_BOOT_PROTOCOL gService = {.LegacyBoot = LegacyBoot, .GetBbsInfo = GetBbsInfo};
constinit EFI_SERIAL_IO_MODE gMode = {.BaudRate = 115200, .DataBits = 8, .Parity = NoParity, .StopBits = OneStopBit};
constinit EFI_SERIAL_IO_PROTOCOL gPort = {.GetControl = GetControl, .Mode = &gMode};

// Like a port's driver, this takes the terminal's attributes from the path that the console is asked for by.
Result<void> AddTerminalOn(const ACPI_HID_DEVICE_PATH& port) {
  const Bytes variable = ReadVariable(u"ConOut", EFI_GLOBAL_VARIABLE).ValueOr({});
  const DevicePathView consoles = DevicePathView::Parse(variable).ValueOr({});
  for (const DeviceNodes instance : consoles.Instances()) {
    const auto* first = instance.First().As<ACPI_HID_DEVICE_PATH>();
    if (first == nullptr || first->HID != port.HID) continue;
    TRY(InstallProtocol(nullptr, *TRY(TRY(DevPathDuplicate(instance)).Release()), EFI_DEVICE_PATH_PROTOCOL_GUID))
        .Release();
  }
  return {};
}

Result<void> Start() {
  auto port = MakeNode<ACPI_HID_DEVICE_PATH>();
  port.HID = EISA_PNP_ID(0x0501);
  TRY(AddTerminalOn(port));
  DevicePath path = TRY(DevPathAppendNode({}, port));
  TRY(path.Append(MakeNode<UART_DEVICE_PATH>()));
  EFI_HANDLE handle = nullptr;
  return gBS->InstallMultipleProtocolInterfaces(&handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, TRY(std::move(path).Release()),
                                                &gPort.kGuid, &gPort, &gService.kGuid, &gService, nullptr);
}

}  // namespace

constinit const ImageDefinition gImage = {.entry = Start};
