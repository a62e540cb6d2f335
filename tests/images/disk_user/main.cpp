// Uses the iSCSI disk as a loader would:
//
//   DiskUser write N    fills its first N MiB so that each 64-bit word holds its own number
//   DiskUser check N    reads them back, 64 KiB at a time; EFI_CRC_ERROR for wrong data
//   DiskUser read N     only reads them
//   DiskUser table      prints the boot firmware table in hexadecimal
//   DiskUser channel    prints the iSCSI channel's path and what it answers about its target and LUN
//   DiskUser leave      ends the boot services, as a loader does before it starts a system, and switches off
//   DiskUser norandom   takes the firmware's random numbers away, as from a machine that has none
//   DiskUser open A     asks each interface's TCP for an active open from its own address to the address A, and
//                       prints what Configure answers

#include <algorithm>

#include "lib/base/number.h"
#include "lib/base/probe.h"
#include "lib/base/text.h"
#include "lib/device_path/device_path.h"
#include "lib/net/address.h"
#include "lib/net/service.h"
#include "lib/services/console.h"
#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "uefi/acpi.h"
#include "uefi/block_io.h"
#include "uefi/configuration_tables.h"
#include "uefi/ip4_config2.h"
#include "uefi/loaded_image.h"
#include "uefi/rng.h"
#include "uefi/scsi_pass_thru.h"
#include "uefi/tcp4.h"

namespace {

Result<EFI_BLOCK_IO_PROTOCOL*> FindDisk() {
  for (EFI_HANDLE handle : TRY(HandlesWith(EFI_BLOCK_IO_PROTOCOL_GUID))) {
    if (TRY(DevPathOfHandle(handle)).Find<ISCSI_DEVICE_PATH>()) return HandleProtocol<EFI_BLOCK_IO_PROTOCOL>(handle);
  }
  return Error(EFI_NOT_FOUND);
}

Result<void> Transfer(TextView mode, UINT64 size) {
  EFI_BLOCK_IO_PROTOCOL* disk = TRY(FindDisk());
  const size_t piece = mode == u"write" ? 1 << 20 : 1 << 16;
  auto words = TRY(Vector<UINT64>::WithSize(piece / sizeof(UINT64)));
  for (UINT64 offset = 0; offset < size; offset += piece) {
    const EFI_LBA block = offset / disk->Media->BlockSize;
    UINT64 number = offset / sizeof(UINT64);
    if (mode == u"write") {
      for (UINT64& word : words) word = number++;
      TRY(disk->WriteBlocks(disk, disk->Media->MediaId, block, piece, words.data()));
      continue;
    }
    TRY(disk->ReadBlocks(disk, disk->Media->MediaId, block, piece, words.data()));
    if (mode != u"check") continue;
    for (const UINT64 word : words) {
      if (word != number++) return EFI_CRC_ERROR;
    }
  }
  return disk->FlushBlocks(disk);
}

ByteSpan TableAt(UINTN address) {
  const auto* header = reinterpret_cast<const EFI_ACPI_DESCRIPTION_HEADER*>(address);
  return BytesAt(header, header->Length);
}

Result<void> PrintTables() {
  const auto* root =
      static_cast<const EFI_ACPI_ROOT_SYSTEM_DESCRIPTION_POINTER*>(FindConfigurationTable(EFI_ACPI_20_TABLE_GUID));
  for (ByteReader entries(TableAt(root->XsdtAddress).subspan(sizeof(EFI_ACPI_DESCRIPTION_HEADER))); !entries.AtEnd();) {
    ConsolePrint(u"table ");
    for (const UINT8 byte : TableAt(TRY(entries.Read<UINT64>()))) ConsolePrint(u"%02x", byte);
    ConsolePrint(u" ends\n");
  }
  return {};
}

Result<EFI_HANDLE> FindChannel() {
  for (EFI_HANDLE handle : TRY(HandlesWith(EFI_EXT_SCSI_PASS_THRU_PROTOCOL_GUID))) {
    if (TRY(DevPathOfHandle(handle)).Find(MESSAGING_DEVICE_PATH, MSG_IPv4_DP)) return handle;
  }
  return Error(EFI_NOT_FOUND);
}

void PrintBytes(ByteSpan bytes) {
  for (const UINT8 byte : bytes) ConsolePrint(u"%02x", byte);
  ConsolePrint(u"\n");
}

// One line for each question: what it is, the status and any answer.
Result<void> PrintChannel() {
  const EFI_HANDLE handle = TRY(FindChannel());
  const DevicePathView path = TRY(DevPathOfHandle(handle));
  ConsolePrint(u"ipv4 ");
  PrintBytes(path.Find(MESSAGING_DEVICE_PATH, MSG_IPv4_DP)->bytes());
  auto* channel = TRY(HandleProtocol<EFI_EXT_SCSI_PASS_THRU_PROTOCOL>(handle));

  UINT8 target[TARGET_MAX_BYTES];
  UINT8* cursor = target;
  for (const UINT8 start : {0xFF, 0, 5}) {
    std::ranges::fill(target, start);
    const EFI_STATUS status = channel->GetNextTarget(channel, &cursor);
    ConsolePrint(u"target after %02x: %r %02x\n", start, status, target[0]);
  }
  std::ranges::fill(target, 0xFF);
  UINT64 lun = 0;
  for (int turn = 0; turn < 2; ++turn) {
    const EFI_STATUS status = channel->GetNextTargetLun(channel, &cursor, &lun);
    ConsolePrint(u"target and lun: %r %02x ", status, target[0]);
    PrintBytes(BytesOf(lun));
  }
  EFI_DEVICE_PATH_PROTOCOL* node = nullptr;
  const UINT8 other[TARGET_MAX_BYTES] = {1};
  ConsolePrint(u"path to nowhere: %r\n", channel->BuildDevicePath(channel, target, lun, nullptr));
  ConsolePrint(u"path of another lun: %r\n", channel->BuildDevicePath(channel, target, lun + 1, &node));
  ConsolePrint(u"path of another target: %r\n", channel->BuildDevicePath(channel, other, lun, &node));
  ConsolePrint(u"path: %r ", channel->BuildDevicePath(channel, target, lun, &node));
  PrintBytes(BytesAt(node, DevNodeLength(node)));
  UINT64 found = 0;
  ConsolePrint(u"target of path: %r %016lx\n", channel->GetTargetLun(channel, node, &cursor, &found), found);
  reinterpret_cast<UINT8*>(node)[DevNodeLength(node) - 2] ^= 1;
  ConsolePrint(u"target of another path: %r\n", channel->GetTargetLun(channel, node, &cursor, &found));
  gBS->FreePool(node);

  EFI_EXT_SCSI_PASS_THRU_SCSI_REQUEST_PACKET request = {.Cdb = target, .CdbLength = 6};
  ConsolePrint(u"command to another lun: %r\n", channel->PassThru(channel, target, lun + 1, &request, nullptr));
  ConsolePrint(u"resets: %r %r\n", channel->ResetChannel(channel), channel->ResetTargetLun(channel, target, lun));
  return {};
}

Result<void> Leave() {
  UINTN size = 0, key = 0, stride = 0;
  UINT32 version = 0;
  gBS->GetMemoryMap(&size, nullptr, &key, &stride, &version);
  // Room for the entries that the map itself adds.
  size += 4096;
  Bytes map = TRY(Bytes::WithSize(size));
  TRY(gBS->GetMemoryMap(&size, reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(map.data()), &key, &stride, &version));
  TRY(gBS->ExitBootServices(gImageHandle, key));
  gRT->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
  return {};
}

Result<void> ForgetRandomNumbers() {
  for (EFI_HANDLE handle : TRY(HandlesWith(EFI_RNG_PROTOCOL_GUID))) {
    auto* source = TRY(HandleProtocol<EFI_RNG_PROTOCOL>(handle));
    TRY(gBS->UninstallProtocolInterface(handle, &EFI_RNG_PROTOCOL_GUID, source));
  }
  return {};
}

Result<void> TryOpen(TextView remote_text) {
  const Ip4Address remote = TRY(Ip4FromText(remote_text));
  for (EFI_HANDLE nic : TRY(HandlesWith(EFI_TCP4_SERVICE_BINDING_PROTOCOL_GUID))) {
    auto* config = TRY(HandleProtocol<EFI_IP4_CONFIG2_PROTOCOL>(nic));
    const Bytes info = TRY(ProbeAndFetch([config](UINTN* size, UINT8* data) {
      return config->GetData(config, Ip4Config2DataTypeInterfaceInfo, size, data);
    }));
    const auto own = TRY(ReadAt<EFI_IP4_CONFIG2_INTERFACE_INFO>(info));
    const auto tcp = TRY(Service<EFI_TCP4_PROTOCOL>::Open(nic));
    const EFI_TCP4_CONFIG_DATA settings = {.TimeToLive = 64,
                                           .AccessPoint = {.StationAddress = own.StationAddress,
                                                           .SubnetMask = own.SubnetMask,
                                                           .RemoteAddress = remote,
                                                           .RemotePort = 3260,
                                                           .ActiveFlag = true}};
    ConsolePrint(u"open: %r\n", tcp->Configure(tcp.Get(), &settings));
  }
  return {};
}

Result<void> Main() {
  const auto* image = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(gImageHandle));
  const String line = TRY(StringFromBytes(BytesAt(image->LoadOptions, image->LoadOptionsSize)));
  const auto [mode, mebibytes, has_size] = SplitOnce(SplitOnce(line, u' ').after, u' ');
  if (mode == u"channel") return PrintChannel();
  if (mode == u"leave") return Leave();
  if (mode == u"norandom") return ForgetRandomNumbers();
  if (mode == u"open") return TryOpen(mebibytes);
  return has_size ? Transfer(mode, TRY(StrParseDecimal(mebibytes)) << 20) : PrintTables();
}

}  // namespace

constinit const ImageDefinition gImage = {.is_application = true, .entry = Main};
