// The order of legacy boot devices, in LegacyDevOrder and among the options of BootOrder.
#pragma once

#include "bootvane/maintenance/storage.h"
#include "bootvane/options/legacy.h"

namespace bootvane {

// The BBS device type of a legacy option.
std::optional<UINT16> LegacyTypeOf(const LoadOption& option);

// Options are grouped by the low four bits of their type, which makes BEV the first group.
inline constexpr size_t kLegacyGroups = 7;
std::optional<size_t> LegacyGroupOf(UINT16 device_type);

// Gathers the options of each group at the place of its first, and keeps their order.
Result<void> GroupLegacyBootOptionsByType();

// In a list of BBS indices, a position without a device. A device that the list lacks is disabled.
inline constexpr UINT8 kNoLegacyDevice = 0xFF;

// Puts a device, or none, at a position. A listed device moves there, any other takes the position over; then the
// devices close up at the front.
void BmmLegacyReorder(std::span<UINT8> order, size_t position, UINT8 device);

// The devices of one BBS type.
class LegacyMenu {
 public:
  struct Device {
    UINT8 index;
    String description;
  };

  // Empty on a machine without the legacy boot service.
  static Result<LegacyMenu> Load(UINT16 device_type);

  std::span<const Device> Devices() const { return devices_; }
  // How many positions can be chosen: none unless the variable has a record for the type.
  size_t Positions() const { return stored_.size(); }

  // Fills in the order, and adds the disabled devices to the map.
  void Read(ByteList& order, std::span<UINT8> disabled_map) const;
  // Stores the order, and has the devices' boot options follow it, in their places and in being active.
  Result<void> Write(const ByteList& order) const;

 private:
  Result<Vector<UINT16>> WordsFor(const ByteList& order) const;

  UINT16 type_ = 0;
  Vector<Device> devices_;
  // The first words of the type's record.
  Vector<UINT16> stored_;
};

}  // namespace bootvane
