// The setup page's two forms, and the storage that it shares with the form browser.
#pragma once

#include "diskwire/settings/records.h"
#include "lib/hii/forms.h"

namespace diskwire {

inline constexpr size_t kAddressSize = sizeof("255.255.255.255");

// Configuration strings name the fields by their offsets. The secrets pass through only as they are typed.
struct ISCSI_CONFIG_IFR_NVDATA {
  CHAR16 InitiatorName[kNameSize];
  UINT8 Enabled;
  UINT8 InitiatorFromDhcp;
  CHAR16 LocalIp[kAddressSize];
  CHAR16 SubnetMask[kAddressSize];
  CHAR16 Gateway[kAddressSize];
  CHAR16 TargetName[kNameSize];
  CHAR16 TargetIp[kAddressSize];
  UINT16 TargetPort;
  CHAR16 BootLun[21];
  UINT8 TargetFromDhcp;
  UINT8 CHAPType;
  CHAR16 CHAPName[kChapNameSize];
  CHAR16 CHAPSecret[kChapSecretSize];
  CHAR16 ReverseChapName[kChapNameSize];
  CHAR16 ReverseChapSecret[kChapSecretSize];
  CHAR16 IsId[13];
};
using FormData = ISCSI_CONFIG_IFR_NVDATA;
static_assert(offsetof(FormData, TargetPort) == 0x402 && offsetof(FormData, IsId) == 0x670 && sizeof(FormData) == 1674);

inline constexpr ifr::Storage kStorage = {ISCSI_CONFIG_FORMSET_GUID, u"ISCSI_CONFIG_IFR_NVDATA", 1, sizeof(FormData)};

enum FormId : EFI_FORM_ID { kMainForm = 1, kPortForm };
inline constexpr UINT16 kPortsLabel = 0x1234;

enum Key : EFI_QUESTION_ID {
  kEnabledKey = 1,
  kTargetFromDhcpKey,
  kTargetPortKey,
  kChapTypeKey,
  kBackKey,
  kInitiatorNameKey = 0x101,
  kDhcpKey,
  kLocalIpKey,
  kSubnetMaskKey,
  kGatewayKey,
  kTargetIpKey,
  kChapNameKey,
  kChapSecretKey,
  kReverseChapNameKey,
  kReverseChapSecretKey,
  kSaveKey,
  kTargetNameKey,
  kBootLunKey,
  kIsidKey,
  kFirstPortKey = 0x1000,
};

ByteSpan SetupForms();

}  // namespace diskwire
