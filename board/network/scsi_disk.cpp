#include "board/network/scsi_disk.h"

#include <algorithm>
#include <array>

#include "board/devices/storage/block_device.h"
#include "lib/device_path/device_path.h"
#include "lib/net/big_endian.h"
#include "uefi/scsi_pass_thru.h"

namespace board {
namespace {

using PassThru = EFI_EXT_SCSI_PASS_THRU_PROTOCOL;

constexpr Interval kCommandTimeout = Seconds(15);
constexpr size_t kLongestTransfer = 1 << 20;

enum Operation : UINT8 {
  kInquiry = 0x12,
  kRead16 = 0x88,
  kWrite16 = 0x8A,
  kSynchronizeCache16 = 0x91,
  kServiceActionIn16 = 0x9E,
};
constexpr UINT8 kReadCapacity = 0x10;

struct LongCdb {
  Operation operation;
  UINT8 action;
  BigEndian<UINT64> block;
  BigEndian<UINT32> length;
  UINT8 group_and_control[2];
};

struct Unit {
  // A unit attention only reports an event, such as a new login, and the command is sent again.
  Result<void> Run(ByteSpan cdb, MutableByteSpan in = {}, ByteSpan out = {}) const {
    constexpr int kMostTries = 4;
    constexpr UINT8 kSenseKeyOffset = 2, kSenseKeyBits = 0x0F, kUnitAttention = 6, kDataProtect = 7;
    for (int tries = 0; tries < kMostTries; ++tries) {
      UINT8 sense[18] = {};
      EFI_EXT_SCSI_PASS_THRU_SCSI_REQUEST_PACKET request = {
          .Timeout = kCommandTimeout.TimerUnits(),
          .InDataBuffer = in.data(),
          .OutDataBuffer = const_cast<UINT8*>(out.data()),
          .SenseData = sense,
          .Cdb = const_cast<UINT8*>(cdb.data()),
          .InTransferLength = static_cast<UINT32>(in.size()),
          .OutTransferLength = static_cast<UINT32>(out.size()),
          .CdbLength = static_cast<UINT8>(cdb.size()),
          .DataDirection = out.empty() ? EFI_EXT_SCSI_DATA_DIRECTION_READ : EFI_EXT_SCSI_DATA_DIRECTION_WRITE,
          .SenseDataLength = sizeof(sense)};
      if (EFI_ERROR(channel->PassThru(channel, target.data(), lun, &request, nullptr)) ||
          request.HostAdapterStatus != 0) {
        break;
      }
      const bool is_whole = request.InTransferLength == in.size() && request.OutTransferLength == out.size();
      if (request.TargetStatus == EFI_EXT_SCSI_STATUS_TARGET_GOOD && is_whole) return {};
      const UINT8 key = sense[kSenseKeyOffset] & kSenseKeyBits;
      if (key == kDataProtect) return Error(EFI_WRITE_PROTECTED);
      if (key != kUnitAttention) break;
    }
    return Error(EFI_DEVICE_ERROR);
  }

  // EFI_UNSUPPORTED for a unit that is no disk.
  Result<BlockDevice::Geometry> Measure() const {
    constexpr UINT8 kDirectAccess = 0;
    UINT8 identity[36] = {};
    const UINT8 inquiry[] = {kInquiry, 0, 0, 0, sizeof(identity), 0};
    TRY(Run(inquiry, identity));
    if (identity[0] != kDirectAccess) return Error(EFI_UNSUPPORTED);

    struct {
      BigEndian<UINT64> last_block;
      BigEndian<UINT32> block_size;
      UINT8 rest[20];
    } capacity{};
    TRY(Run(BytesOf(LongCdb{.operation = kServiceActionIn16, .action = kReadCapacity, .length = sizeof(capacity)}),
            MutableBytesOf(capacity)));
    const UINT32 size = capacity.block_size;
    if (size == 0 || size > kLongestTransfer || capacity.last_block >= UINT64_MAX / size)
      return Error(EFI_DEVICE_ERROR);
    return BlockDevice::Geometry{.blocks = capacity.last_block + 1, .block_size = size};
  }

  PassThru* channel;
  std::array<UINT8, TARGET_MAX_BYTES> target;
  UINT64 lun;
};

class ScsiDisk final : public BlockDevice {
 public:
  ScsiDisk(PathBytes path, const Unit& unit, Geometry geometry)
      : BlockDevice(std::move(path), geometry), unit_(unit), block_size_(geometry.block_size) {}

 private:
  Result<void> Read(UINT64 offset, std::span<UINT8> buffer) override {
    while (!buffer.empty()) {
      size_t size = WholeBlocksAt(offset, buffer.size());
      if (size != 0) {
        TRY(unit_.Run(BytesOf(Transfer(kRead16, offset, size)), buffer.first(size)));
      } else {
        const std::vector<UINT8> block = TRY(BlockAround(offset));
        size = std::min<size_t>(buffer.size(), block_size_ - offset % block_size_);
        std::copy_n(&block[offset % block_size_], size, buffer.begin());
      }
      offset += size;
      buffer = buffer.subspan(size);
    }
    return {};
  }

  Result<void> Write(UINT64 offset, ByteSpan bytes) override {
    while (!bytes.empty()) {
      size_t size = WholeBlocksAt(offset, bytes.size());
      if (size != 0) {
        TRY(unit_.Run(BytesOf(Transfer(kWrite16, offset, size)), {}, bytes.first(size)));
      } else {
        std::vector<UINT8> block = TRY(BlockAround(offset));
        size = std::min<size_t>(bytes.size(), block_size_ - offset % block_size_);
        std::copy_n(bytes.begin(), size, &block[offset % block_size_]);
        TRY(unit_.Run(BytesOf(Transfer(kWrite16, offset, block_size_)), {}, block));
      }
      offset += size;
      bytes = bytes.subspan(size);
    }
    return {};
  }

  Result<void> FlushBlocks() override { return unit_.Run(BytesOf(LongCdb{.operation = kSynchronizeCache16})); }

  // How many of the bytes one command can move as they are.
  size_t WholeBlocksAt(UINT64 offset, size_t size) const {
    return offset % block_size_ == 0 ? std::min(size, kLongestTransfer) / block_size_ * block_size_ : 0;
  }

  Result<std::vector<UINT8>> BlockAround(UINT64 offset) const {
    std::vector<UINT8> block(block_size_);
    TRY(unit_.Run(BytesOf(Transfer(kRead16, offset, block_size_)), block));
    return block;
  }

  LongCdb Transfer(Operation operation, UINT64 offset, size_t size) const {
    return {.operation = operation, .block = offset / block_size_, .length = static_cast<UINT32>(size / block_size_)};
  }

  Unit unit_;
  UINT32 block_size_;
};

class ScsiDiskDriver final : public Driver {
 public:
  ScsiDiskDriver() : Driver(u"SCSI Disk Driver") {}

 private:
  struct Attachment {
    std::unique_ptr<ScsiDisk> disk;
    ProtocolUse parenthood;
  };

  Result<void> Supported(EFI_HANDLE controller, const EFI_DEVICE_PATH_PROTOCOL* /*remaining*/) override {
    if (channels_.contains(controller)) return Error(EFI_ALREADY_STARTED);
    return HasProtocol(controller, PassThru::kGuid) && DevPathOfHandle(controller) ? EFI_SUCCESS : EFI_UNSUPPORTED;
  }

  Result<void> Start(EFI_HANDLE controller, const EFI_DEVICE_PATH_PROTOCOL* /*remaining*/) override {
    auto opened = TRY(OpenProtocol<PassThru>(controller, agent(), controller, EFI_OPEN_PROTOCOL_BY_DRIVER));
    Unit unit = {.channel = opened.Get()};
    channels_[controller] = std::move(opened);
    unit.target.fill(UINT8_MAX);
    for (UINT8* target = unit.target.data();
         !EFI_ERROR(unit.channel->GetNextTargetLun(unit.channel, &target, &unit.lun));) {
      Ignore(Attach(controller, unit));
    }
    return {};
  }

  Result<void> Attach(EFI_HANDLE controller, const Unit& unit) {
    const BlockDevice::Geometry geometry = TRY(unit.Measure());
    Owned<EFI_DEVICE_PATH_PROTOCOL> node;
    TRY(unit.channel->BuildDevicePath(unit.channel, unit.target.data(), unit.lun, node.Out()));
    const DevicePath path =
        TRY(DevPathAppendNode(TRY(DevPathOfHandle(controller)), TRY(DeviceNodeView::Of(node.Get()))));
    auto disk = std::make_unique<ScsiDisk>(PathBytes(path.bytes()), unit, geometry);
    EFI_HANDLE handle = disk->Install();
    if (handle == nullptr) return Error(EFI_ALREADY_STARTED);
    disks_[handle] = {std::move(disk), Adopt(controller, handle)};
    return {};
  }

  ProtocolUse Adopt(EFI_HANDLE controller, EFI_HANDLE child) const {
    return ProtocolUse::Open(controller, PassThru::kGuid, agent(), child, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER)
        .ValueOr({});
  }

  Result<void> Stop(EFI_HANDLE controller, UINTN child_count, const EFI_HANDLE* children) override {
    for (EFI_HANDLE child : std::span(children, child_count)) {
      Attachment& attachment = disks_.at(child);
      attachment.parenthood.Close();
      if (const Result<void> gone = attachment.disk->Uninstall(child); !gone) {
        attachment.parenthood = Adopt(controller, child);
        return gone;
      }
      disks_.erase(child);
    }
    if (child_count == 0) channels_.erase(controller);
    return {};
  }

  std::map<EFI_HANDLE, ProtocolUse> channels_;
  std::map<EFI_HANDLE, Attachment> disks_;
};

}  // namespace

std::unique_ptr<Driver> MakeScsiDiskDriver() { return std::make_unique<ScsiDiskDriver>(); }

}  // namespace board
