// The page "IPv4 Network Configuration" of one interface. It keeps nothing: it shows the settings as they are, and
// changes them through the configuration protocol.
#pragma once

#include "lib/hii/setup_page.h"

namespace netquad {

struct Ip4Config2Data;

inline constexpr EFI_GUID IP4_CONFIG2_FORMSET_GUID = "9b942747-154e-4d29-a436-bf7100c8b53b"_guid;
inline constexpr EFI_GUID IP4_DRIVER_ID_GUID = "9fb1a1f3-3b71-4324-b39a-745cbb015fff"_guid;

// The page's storage. Its texts are dotted decimal.
struct IP4_CONFIG2_IFR_NVDATA {
  // Whether the interface has an address. Clearing it removes nothing.
  UINT8 Configure;
  UINT8 DhcpEnable;
  CHAR16 StationAddress[16];
  CHAR16 SubnetMask[16];
  // 0.0.0.0 for none.
  CHAR16 GatewayAddress[16];
  // Between blanks.
  CHAR16 DnsAddress[255];
};
static_assert(sizeof(IP4_CONFIG2_IFR_NVDATA) == 608);

class Ip4SetupFormInfo final : public SetupPage {
 public:
  explicit Ip4SetupFormInfo(Ip4Config2Data& config);

  // As a child of the controller, and with its MAC address in the help.
  Result<void> Ip4SetupFormInstall();

 private:
  using Form = IP4_CONFIG2_IFR_NVDATA;
  struct Checks;

  Result<void> Load(MutableByteSpan storage) override;
  Result<void> Commit(const Changes& changes) override;
  Result<EFI_BROWSER_ACTION_REQUEST> Callback(const BrowserEvent& event) override;

  Result<void> Ip4SetupApplyForm(const Form& form);

  Ip4Config2Data& config_;
};

}  // namespace netquad
