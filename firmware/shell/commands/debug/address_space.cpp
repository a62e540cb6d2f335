#include "shell/commands/debug/address_space.h"

#include <bit>

#include "lib/base/io.h"
#include "lib/services/protocol.h"

namespace shell::debug1 {
namespace {

struct ConfigAddress {
  UINT8 segment;
  UINT8 bus;
  UINT8 device;
  UINT8 function;
  UINT32 offset;
};

bool IsConfigSpace(MM_ACCESS_KIND kind) { return kind == MmKindPci || kind == MmKindPcie; }

ConfigAddress MmDecodeConfigAddress(MM_ACCESS_KIND kind, UINT64 address) {
  const int offset_bits = kind == MmKindPci ? 8 : 12;
  const auto field = [=](int index) { return static_cast<UINT8>(address >> (offset_bits + 8 * index)); };
  return {field(3), field(2), field(1), field(0), static_cast<UINT32>(address % (1U << offset_bits))};
}

bool Decodes(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL& bridge, UINT8 type, UINT64 value) {
  void* resources = nullptr;
  if (EFI_ERROR(bridge.Configuration(&bridge, &resources)) || resources == nullptr) return false;
  for (const auto* range = static_cast<const EFI_ACPI_ADDRESS_SPACE_DESCRIPTOR*>(resources);
       range->Desc == ACPI_ADDRESS_SPACE_DESCRIPTOR; ++range) {
    if (range->ResType == type && range->AddrRangeMin <= value && value <= range->AddrRangeMax) return true;
  }
  return false;
}

bool Serves(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL& bridge, MM_ACCESS_KIND kind, UINT64 address) {
  if (!IsConfigSpace(kind)) {
    return Decodes(bridge, kind == MmKindIo ? ACPI_ADDRESS_SPACE_TYPE_IO : ACPI_ADDRESS_SPACE_TYPE_MEM, address);
  }
  const ConfigAddress place = MmDecodeConfigAddress(kind, address);
  return bridge.SegmentNumber == place.segment && Decodes(bridge, ACPI_ADDRESS_SPACE_TYPE_BUS, place.bus);
}

template <typename Item>
Result<void> AccessDirectly(bool writes, UINT64 address, UINT64& value) {
  if (writes) return MmioStore(address, static_cast<Item>(value));
  value = TRY(MmioLoad<Item>(address));
  return {};
}

// By the standard's code for the width.
constexpr Result<void> (*kDirectAccess[])(bool, UINT64, UINT64&) = {AccessDirectly<UINT8>, AccessDirectly<UINT16>,
                                                                    AccessDirectly<UINT32>, AccessDirectly<UINT64>};

}  // namespace

Result<AddressSpace> AddressSpace::MmLocateIoProtocols(MM_ACCESS_KIND kind, UINT64 address, size_t item_size) {
  AddressSpace space;
  space.kind_ = kind;
  space.item_size_ = item_size;
  if (kind == MmKindMemory) return space;

  space.processor_ = FindProtocol<EFI_CPU_IO2_PROTOCOL>();
  const Vector<EFI_HANDLE> bridges = TRY(HandlesWith(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GUID));
  for (EFI_HANDLE handle : bridges) {
    auto* bridge = FindProtocol<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL>(handle);
    if (bridge == nullptr || !Serves(*bridge, kind, address)) continue;
    space.bridge_ = bridge;
    return space;
  }
  if (IsConfigSpace(kind)) return Error(bridges.empty() ? EFI_NOT_FOUND : EFI_INVALID_PARAMETER);
  return space;
}

Result<UINT64> AddressSpace::Read(UINT64 address) const {
  UINT64 value = 0;
  TRY(MmAccess(Direction::kRead, address, value));
  return value;
}

Result<void> AddressSpace::MmAccess(Direction direction, UINT64 address, UINT64& value) const {
  const bool writes = direction == Direction::kWrite;
  const int width = std::countr_zero(item_size_);
  const auto through = [&](auto* protocol, const auto& access, auto width_code, UINT64 at) {
    return writes ? access.Write(protocol, width_code, at, 1, &value)
                  : access.Read(protocol, width_code, at, 1, &value);
  };
  const auto bridge_width = static_cast<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH>(width);
  if (IsConfigSpace(kind_)) {
    const ConfigAddress place = MmDecodeConfigAddress(kind_, address);
    return through(bridge_, bridge_->Pci, bridge_width,
                   EFI_PCI_ADDRESS(place.bus, place.device, place.function, place.offset));
  }

  const bool is_port = kind_ == MmKindIo;
  if (bridge_ != nullptr && !EFI_ERROR(through(bridge_, is_port ? bridge_->Io : bridge_->Mem, bridge_width, address))) {
    return {};
  }
  if (processor_ != nullptr && !EFI_ERROR(through(processor_, is_port ? processor_->Io : processor_->Mem,
                                                  static_cast<EFI_CPU_IO_PROTOCOL_WIDTH>(width), address))) {
    return {};
  }
  // The processor has no port space of its own.
  return is_port ? Error(EFI_UNSUPPORTED) : kDirectAccess[width](writes, address, value);
}

}  // namespace shell::debug1
