#include "bootvane/options/legacy.h"

#include "bootvane/flow/performance.h"
#include "lib/base/debug.h"
#include "lib/load_option/store.h"
#include "lib/services/helpers.h"
#include "lib/services/protocol.h"

namespace bootvane {
namespace {

bool CanBoot(const BBS_TABLE& entry) {
  return entry.BootPriority != BBS_IGNORE_ENTRY && entry.BootPriority != BBS_DO_NOT_BOOT_FROM &&
         entry.BootPriority != BBS_LOWEST_PRIORITY;
}

// Hands out the priorities of the BBS table, one type of device after another.
class Priorities {
 public:
  Priorities(std::span<BBS_TABLE> table, ByteSpan device_order) : table_(table), device_order_(device_order) {
    for (BBS_TABLE& entry : table_) {
      if (CanBoot(entry)) entry.BootPriority = BBS_UNPRIORITIZED_ENTRY;
    }
  }

  // Does nothing for a type that has had its turn.
  Result<void> ApplyLegacyDevOrder(UINT16 device_type, std::optional<UINT16> first = std::nullopt) {
    if (done_types_.Contains(device_type)) return {};
    TRY(done_types_.Append(device_type));
    ByteReader indices(TRY(FindLegacyDevOrder(device_order_, device_type)));
    if (first) GiveNext(*first);
    while (const Result<UINT16> index = indices.Read<UINT16>()) {
      if (*index < kLegacyDeviceDisabled && *index != first) GiveNext(*index);
    }
    return {};
  }

 private:
  void GiveNext(size_t index) {
    if (index < table_.size()) table_[index].BootPriority = next_++;
  }

  std::span<BBS_TABLE> table_;
  ByteSpan device_order_;
  Vector<UINT16> done_types_;
  UINT16 next_ = 0;
};

void DumpBbsTable(std::span<const BBS_TABLE> table) {
  DebugMessage(DBGLVL_ERROR, "\n");
  DebugMessage(DBGLVL_ERROR, " NO  Prio bb/dd/ff cl/sc Type Stat segm:offs\n");
  DebugMessage(DBGLVL_ERROR, "=============================================\n");
  for (size_t index = 0; index < table.size(); ++index) {
    const BBS_TABLE& entry = table[index];
    if (!CanBoot(entry)) continue;
    // The fields are copied, since no reference may be bound to a packed one.
    DebugMessage(DBGLVL_ERROR, " %02x: %04x %02x/%02x/%02x %02x/%02x %04x %04x %04x:%04x\n", index, +entry.BootPriority,
                 +entry.Bus, +entry.Device, +entry.Function, entry.Class, entry.SubClass, +entry.DeviceType,
                 +entry.StatusFlags, +entry.BootHandlerSegment, +entry.BootHandlerOffset);
  }
  DebugMessage(DBGLVL_ERROR, "\n");
}

Result<void> RefreshBbsPriorities(const LoadOption& chosen) {
  const std::span<BBS_TABLE> table = TRY(LegacyBbsTable());
  const Bytes device_order = ReadVariable(kLegacyDevOrder, LEGACY_DEV_ORDER_VENDOR_GUID).ValueOr({});
  Priorities priorities(table, device_order);
  if (const auto data = LegacyDataOf(chosen))
    Ignore(priorities.ApplyLegacyDevOrder(data->entry.DeviceType, +data->index));
  for (const LoadOption& option : LoadOptionsFromOrder(OptionKind::kBoot).ValueOr({})) {
    const auto data = LegacyDataOf(option);
    if (IsLegacyOption(option) && data) Ignore(priorities.ApplyLegacyDevOrder(data->entry.DeviceType));
  }
  if (DebugOnlyCodeEnabled()) DumpBbsTable(table);
  return {};
}

AsciiView NameOfDeviceType(UINT16 type) {
  constexpr AsciiView kNames[] = {"Unknown", "Floppy", "Harddisk", "CDROM", "PCMCIAe", "USB", "Network"};
  return type == BBS_TYPE_BEV ? "BEVe" : kNames[type < std::size(kNames) ? type : 0];
}

// The text that the device's option ROM has left in the first megabyte of memory.
std::optional<AsciiView> OwnName(const BBS_TABLE& entry) {
  constexpr size_t kSegmentSize = 16;
  constexpr size_t kLongestName = 32;
  const auto* name = reinterpret_cast<const CHAR8*>(entry.DescStringSegment * kSegmentSize + entry.DescStringOffset);
  if (name == nullptr) return std::nullopt;
  size_t length = 0;
  while (length < kLongestName && name[length] != 0) ++length;
  return AsciiView(name, length);
}

void EFIAPI OnLegacyBoot(EFI_EVENT /*event*/, void* /*context*/) { WriteBootPerformanceData(); }

}  // namespace

Result<ByteSpan> FindLegacyDevOrder(ByteSpan variable, UINT16 device_type) {
  struct [[gnu::packed]] Header {
    UINT8 type;
    UINT16 length;
  };
  ByteReader reader(variable);
  while (const Result<Header> header = reader.Read<Header>()) {
    if (header->length < sizeof header->length) break;
    const Result<ByteSpan> indices = reader.ReadBytes(header->length - sizeof header->length);
    if (!indices) break;
    if (header->type == device_type) return *indices;
  }
  return Error(EFI_NOT_FOUND);
}

bool IsLegacyOption(const LoadOption& option) { return option.path.First().Is(BBS_DEVICE_PATH, BBS_BBS_DP); }

std::optional<LEGACY_BOOT_OPTION_BBS_DATA> LegacyDataOf(const LoadOption& option) {
  if (option.optional_data.size() != sizeof(LEGACY_BOOT_OPTION_BBS_DATA)) return std::nullopt;
  return *ReadAt<LEGACY_BOOT_OPTION_BBS_DATA>(option.optional_data);
}

Result<std::span<BBS_TABLE>> LegacyBbsTable() {
  auto* service = FindProtocol<LEGACY_BOOT_PROTOCOL>();
  if (service == nullptr) return Error(EFI_UNSUPPORTED);
  UINT16 disk_count = 0;
  void* disks = nullptr;
  UINT16 count = 0;
  BBS_TABLE* table = nullptr;
  TRY(service->GetBbsInfo(service, &disk_count, &disks, &count, &table));
  return std::span(table, count);
}

Result<String> LegacyDeviceDescription(const BBS_TABLE& entry, size_t index) {
  // The table begins with a floppy drive, the four IDE drives, and twelve further disks.
  constexpr TextView kFormats[] = {u"%s", u"Primary Master %s", u"Primary Slave %s", u"Secondary Master %s",
                                   u"Secondary Slave %s"};
  constexpr size_t kFirstFurtherDisk = std::size(kFormats);
  constexpr size_t kLastFurtherDisk = 16;

  const std::optional<AsciiView> own_name = OwnName(entry);
  const AsciiView name = own_name.value_or(NameOfDeviceType(entry.DeviceType));
  const bool is_disk = entry.DeviceType == BBS_TYPE_HARDDRIVE || entry.DeviceType == BBS_TYPE_CDROM;
  if (is_disk && index >= kFirstFurtherDisk && index <= kLastFurtherDisk) {
    return Format(u"%a %d", name, index - kFirstFurtherDisk);
  }
  return Format(kFormats[own_name || index >= kFirstFurtherDisk ? 0 : index], name);
}

EFI_STATUS LegacyBootOption(const LoadOption& option) {
  auto* service = FindProtocol<LEGACY_BOOT_PROTOCOL>();
  if (service == nullptr) return EFI_UNSUPPORTED;
  const auto* device = option.path.First().As<BBS_BBS_DEVICE_PATH>();
  if (device == nullptr) return EFI_INVALID_PARAMETER;
  Ignore(RefreshBbsPriorities(option));
  const Result<Event> on_boot = CreateLegacyBootEventEx(TPL_NOTIFY, OnLegacyBoot, nullptr);
  DebugMessage(DBGLVL_INFO, "Legacy Boot: %S\n", option.description);
  return service->LegacyBoot(service, device, static_cast<UINT32>(option.optional_data.size()),
                             option.optional_data.data());
}

}  // namespace bootvane
