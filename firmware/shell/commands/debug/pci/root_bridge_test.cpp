#include "shell/commands/debug/pci/root_bridge.h"

#include <gtest/gtest.h>

#include "lib/services/protocol.h"

namespace shell::debug1 {
namespace {

using Bridge = EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL;

EFI_STATUS EFIAPI TwoBusRanges(Bridge*, void** resources) {
  static EFI_ACPI_ADDRESS_SPACE_DESCRIPTOR descriptors[] = {
      {.ResType = ACPI_ADDRESS_SPACE_TYPE_IO, .AddrRangeMax = 0xFFFF},
      {.ResType = ACPI_ADDRESS_SPACE_TYPE_BUS, .AddrRangeMin = 0x10, .AddrRangeMax = 0x1F},
      {.ResType = ACPI_ADDRESS_SPACE_TYPE_BUS, .AddrRangeMin = 0x80, .AddrRangeMax = 0x80},
      {.Desc = ACPI_END_TAG_DESCRIPTOR}};
  *resources = descriptors;
  return EFI_SUCCESS;
}

template <EFI_STATUS kStatus>
EFI_STATUS EFIAPI Refuse(Bridge*, void**) {
  return kStatus;
}

TEST(RootBridge, IsChosenBySegmentAndBus) {
  Bridge ranged = {.Configuration = TwoBusRanges};
  Bridge silent = {.Configuration = Refuse<EFI_UNSUPPORTED>};
  const InstalledProtocol first = *InstallProtocol(nullptr, ranged);
  const InstalledProtocol second = *InstallProtocol(nullptr, silent);
  const Vector<EFI_HANDLE> handles = *HandlesWith(Bridge::kGuid);

  for (const UINT8 bus : {0x10, 0x1F, 0x80}) EXPECT_EQ(*PciFindRootBridgeForBus(handles, 0, bus), &ranged);
  for (const UINT8 bus : {0x00, 0x20, 0xFF}) EXPECT_EQ(*PciFindRootBridgeForBus(handles, 0, bus), &silent);
  EXPECT_EQ(PciFindRootBridgeForBus(handles, 1, 0x10).Status(), EFI_NOT_FOUND);
  ranged.Configuration = Refuse<EFI_DEVICE_ERROR>;
  EXPECT_EQ(PciFindRootBridgeForBus(handles, 0, 0).Status(), EFI_DEVICE_ERROR);
}

}  // namespace
}  // namespace shell::debug1
