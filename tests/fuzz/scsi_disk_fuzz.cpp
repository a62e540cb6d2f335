// Any answers of a SCSI channel's units to the board's disk driver: a disk is made only of a unit that has told its
// size, reads and writes of it stay within their buffers, and nothing is left behind.
//
// The first byte tells how many units there are. Then come the answers, one for each command in turn: a byte of
// flags, a sense key, two bytes of length and as much data. When they run out, the channel fails every command.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/network/scsi_disk.h"
#include "lib/base/served.h"
#include "lib/device_path/device_path.h"
#include "lib/services/protocol.h"
#include "tests/support/firmware.h"
#include "uefi/block_io.h"
#include "uefi/scsi_pass_thru.h"

namespace {

using PassThru = EFI_EXT_SCSI_PASS_THRU_PROTOCOL;

enum Flag : UINT8 {
  kCheckCondition = 1,
  kAdapterError = 2,
  kRefused = 4,
  kShort = 8,  // Less moves than was asked for.
};

void Require(bool condition) {
  if (!condition) std::abort();
}

class Channel {
 public:
  Channel(size_t units, ByteSpan answers) : units_(units), answers_(answers) {
    auto node = MakeNode<VENDOR_DEVICE_PATH>(HARDWARE_DEVICE_PATH, HW_VENDOR_DP);
    node.Guid = {.Data1 = 0x5C51};
    path_ = *DevPathAppendNode({}, node);
    handle_ = *InstalledProtocol::Install(nullptr, EFI_DEVICE_PATH_PROTOCOL_GUID, path_.raw());
    protocol_.Mode = &mode_;
    channel_ = *InstalledProtocol::Install(handle_.Handle(), PassThru::kGuid, protocol_.get());
  }

  EFI_HANDLE Handle() const { return handle_.Handle(); }

 private:
  Result<void> Run(const UINT8* /*target*/, UINT64 lun, EFI_EXT_SCSI_PASS_THRU_SCSI_REQUEST_PACKET* packet,
                   EFI_EVENT /*event*/) {
    Require(lun < units_ && packet->CdbLength != 0);
    const auto flags = answers_.Read<UINT8>();
    const auto key = answers_.Read<UINT8>();
    const auto length = answers_.Read<UINT16>();
    if (!flags || !key || !length || (*flags & kRefused) != 0) return Error(EFI_DEVICE_ERROR);
    const ByteSpan data = *answers_.ReadBytes(std::min<size_t>(*length, answers_.Remaining()));
    const size_t moved = std::min<size_t>(data.size(), packet->InTransferLength);
    if (packet->InDataBuffer != nullptr) std::copy_n(data.begin(), moved, static_cast<UINT8*>(packet->InDataBuffer));
    if ((*flags & kShort) != 0) {
      packet->InTransferLength = static_cast<UINT32>(moved);
      packet->OutTransferLength /= 2;
    }
    packet->HostAdapterStatus = (*flags & kAdapterError) != 0 ? EFI_EXT_SCSI_STATUS_HOST_ADAPTER_TIMEOUT : 0;
    packet->TargetStatus = (*flags & kCheckCondition) != 0 ? EFI_EXT_SCSI_STATUS_TARGET_CHECK_CONDITION : 0;
    if (packet->SenseData != nullptr && packet->SenseDataLength > 2) static_cast<UINT8*>(packet->SenseData)[2] = *key;
    return {};
  }

  // One target, with a unit at each LUN.
  Result<void> NextTargetLun(UINT8** target, UINT64* lun) {
    UINT8* id = *target;
    if (std::all_of(id, id + TARGET_MAX_BYTES, [](UINT8 byte) { return byte == UINT8_MAX; })) {
      std::fill_n(id, TARGET_MAX_BYTES, 0);
      *lun = 0;
    } else {
      ++*lun;
    }
    return *lun < units_ ? EFI_SUCCESS : EFI_NOT_FOUND;
  }

  Result<void> BuildPath(const UINT8* /*target*/, UINT64 lun, EFI_DEVICE_PATH_PROTOCOL** node) {
    auto scsi = MakeNode<SCSI_DEVICE_PATH>(MESSAGING_DEVICE_PATH, MSG_SCSI_DP);
    scsi.Lun = static_cast<UINT16>(lun);
    void* copy = nullptr;
    TRY(gBS->AllocatePool(EfiBootServicesData, sizeof(scsi), &copy));
    std::memcpy(copy, &scsi, sizeof(scsi));
    *node = static_cast<EFI_DEVICE_PATH_PROTOCOL*>(copy);
    return {};
  }

  size_t units_;
  ByteReader answers_;
  DevicePath path_;
  InstalledProtocol handle_;
  EFI_EXT_SCSI_PASS_THRU_MODE mode_{.IoAlign = 1};
  Served<PassThru, Channel> protocol_{{.PassThru = Member<&Channel::Run>::Call,
                                       .GetNextTargetLun = Member<&Channel::NextTargetLun>::Call,
                                       .BuildDevicePath = Member<&Channel::BuildPath>::Call},
                                      this};
  InstalledProtocol channel_;
};

// Reads and writes across block boundaries.
void Use(EFI_HANDLE disk) {
  auto* blocks = *HandleProtocol<EFI_BLOCK_IO_PROTOCOL>(disk);
  auto* bytes = *HandleProtocol<EFI_DISK_IO_PROTOCOL>(disk);
  const EFI_BLOCK_IO_MEDIA& media = *blocks->Media;
  Require(media.BlockSize != 0 && media.MediaPresent);
  std::vector<UINT8> buffer(std::clamp<size_t>(media.BlockSize * size_t{2}, 1024, 1 << 16));
  blocks->ReadBlocks(blocks, media.MediaId, 0, buffer.size() / media.BlockSize * media.BlockSize, buffer.data());
  bytes->ReadDisk(bytes, media.MediaId, 3, 700, buffer.data());
  bytes->WriteDisk(bytes, media.MediaId, media.BlockSize - 1, 2, buffer.data());
  blocks->FlushBlocks(blocks);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  [[maybe_unused]] static const auto driver = board::MakeScsiDiskDriver();
  if (size == 0) return 0;
  const board::Usage before = FirmwareUsage();
  {
    const Channel channel(data[0] % 3, {data + 1, size - 1});
    gBS->ConnectController(channel.Handle(), nullptr, nullptr, true);
    for (EFI_HANDLE disk : *HandlesWith(EFI_BLOCK_IO_PROTOCOL_GUID)) Use(disk);
    Require(gBS->DisconnectController(channel.Handle(), nullptr, nullptr) == EFI_SUCCESS);
  }
  const board::Usage after = FirmwareUsage();
  Require(after.pool_blocks == before.pool_blocks && after.events == before.events);
  return 0;
}
