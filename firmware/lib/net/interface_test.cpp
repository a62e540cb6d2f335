#include "lib/net/interface.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/device_path/text.h"
#include "lib/services/protocol.h"
#include "tests/support/firmware.h"

namespace {

using Snp = EFI_SIMPLE_NETWORK_PROTOCOL;

// A card that notices its link only when it is initialised, and forgets its filters when it is shut down.
class InterfaceTest : public testing::Test {
 protected:
  InterfaceTest() {
    RestartFirmware();
    current = this;
    nic = HandleAt(u"Pci(1,0)");
    InstallProtocol(nic, snp)->Release();
  }

  EFI_HANDLE HandleAt(TextView text) {
    paths.push_back(*DevPathParseText(text));
    return InstalledProtocol::Install(nullptr, EFI_DEVICE_PATH_PROTOCOL_GUID, paths.back().raw())->Release();
  }

  static EFI_STATUS Called(std::string_view name) {
    current->calls.append(current->calls.empty() ? "" : " ").append(name);
    return name == current->failing ? EFI_TIMEOUT : EFI_SUCCESS;
  }

  static inline InterfaceTest* current = nullptr;
  std::string calls;
  std::string_view failing;
  bool has_link = false;
  std::vector<DevicePath> paths;
  EFI_HANDLE nic;
  EFI_SIMPLE_NETWORK_MODE mode = {
      .HwAddressSize = 6, .CurrentAddress = {{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0xFF}}, .MediaPresentSupported = 1};
  Snp snp = {
      .Start = [](Snp*) EFIAPI { return Called("start"); },
      .Stop = [](Snp*) EFIAPI { return Called("stop"); },
      .Initialize =
          [](Snp* self, UINTN, UINTN) EFIAPI {
            self->Mode->MediaPresent = current->has_link;
            return Called("initialize");
          },
      .Shutdown =
          [](Snp* self) EFIAPI {
            self->Mode->ReceiveFilterSetting = self->Mode->MCastFilterCount = 0;
            self->Mode->MCastFilter[0] = {};
            return Called("shutdown");
          },
      .ReceiveFilters =
          [](Snp* self, UINT32 enable, UINT32 disable, BOOLEAN reset, UINTN count, const EFI_MAC_ADDRESS* groups)
              EFIAPI {
                self->Mode->ReceiveFilterSetting = enable & ~disable;
                self->Mode->MCastFilterCount = reset ? 0 : static_cast<UINT32>(count);
                std::copy_n(groups, count, self->Mode->MCastFilter);
                return Called("filter");
              },
      .GetStatus = [](Snp*, UINT32*, void**)
                       EFIAPI -> EFI_STATUS { return current->failing == "status" ? EFI_TIMEOUT : EFI_SUCCESS; },
      .Mode = &mode,
  };
};

TEST_F(InterfaceTest, NamesAnInterfaceByItsCardAndVlan) {
  EFI_HANDLE vlan = HandleAt(u"Pci(1,0)/Vlan(171)/Vlan(2)");
  EXPECT_EQ(NetSnpHandleOf(vlan)->handle, nic);
  EXPECT_FALSE(NetSnpHandleOf(HandleAt(u"Pci(2,0)")));
  EXPECT_EQ(NetVlanIdOf(gImageHandle), 0);
  EXPECT_EQ(*NetMacStringOf(nic), u"001A2B3C4D5E");
  EXPECT_EQ(*NetMacStringOf(vlan), u"001A2B3C4D5E\\00AB");

  mode.HwAddressSize = 33;
  EXPECT_EQ(NetMacAddressOf(nic).Status(), EFI_DEVICE_ERROR);
}

TEST_F(InterfaceTest, ProbesForALinkAndPutsTheCardBack) {
  const struct {
    UINT32 state;
    std::string_view failing, calls;
    EFI_STATUS status;
  } kCases[] = {
      {EfiSimpleNetworkStopped, "", "start initialize shutdown stop", EFI_SUCCESS},
      {EfiSimpleNetworkStopped, "start", "start stop", EFI_TIMEOUT},
      {EfiSimpleNetworkStopped, "initialize", "start initialize stop", EFI_DEVICE_ERROR},
      {EfiSimpleNetworkStarted, "shutdown", "initialize shutdown", EFI_SUCCESS},
      {EfiSimpleNetworkInitialized, "", "shutdown stop start initialize filter", EFI_SUCCESS},
      {EfiSimpleNetworkInitialized, "stop", "shutdown stop", EFI_TIMEOUT},
      {EfiSimpleNetworkInitialized, "status", "", EFI_TIMEOUT},
      {3, "", "", EFI_DEVICE_ERROR},
  };
  for (const auto& row : kCases) {
    for (const bool link : {false, true}) {
      SCOPED_TRACE(row.calls);
      mode.State = row.state;
      mode.MediaPresent = 0;
      failing = row.failing;
      has_link = link;
      calls.clear();
      const Result<bool> present = NetDetectMediaPresent(nic);
      EXPECT_EQ(present.Status(), row.status);
      EXPECT_EQ(present.ValueOr(link), link);
      EXPECT_EQ(calls, row.calls);
    }
  }
}

TEST_F(InterfaceTest, KeepsTheFiltersOfARunningCard) {
  mode.State = EfiSimpleNetworkInitialized;
  mode.ReceiveFilterMask = 0x1F;
  mode.ReceiveFilterSetting = 0x03;
  mode.MCastFilterCount = 1;
  mode.MCastFilter[0] = {{0x01, 0x00, 0x5E}};
  EXPECT_FALSE(*NetDetectMediaPresent(nic));
  EXPECT_EQ(mode.ReceiveFilterSetting, 0x03U);
  EXPECT_EQ(mode.MCastFilterCount, 1U);
  EXPECT_EQ(mode.MCastFilter[0].Addr[2], 0x5E);
}

TEST_F(InterfaceTest, LeavesACardAloneWhenProbingCannotHelp) {
  mode.State = EfiSimpleNetworkInitialized;
  mode.MCastFilterCount = MAX_MCAST_FILTER_CNT + 1;
  EXPECT_EQ(NetDetectMediaPresent(nic).Status(), EFI_DEVICE_ERROR);
  mode.MediaPresent = 1;
  EXPECT_TRUE(*NetDetectMediaPresent(nic));
  mode.MediaPresentSupported = 0;
  EXPECT_EQ(NetDetectMediaPresent(nic).Status(), EFI_UNSUPPORTED);
  EXPECT_EQ(NetDetectMediaPresent(gImageHandle).Status(), EFI_INVALID_PARAMETER);
  EXPECT_EQ(calls, "");
}

}  // namespace
