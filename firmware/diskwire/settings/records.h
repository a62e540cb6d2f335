// What is stored for each network interface. The layouts are those of the variables, and must not change.
#pragma once

#include <array>

#include "lib/base/text.h"
#include "lib/net/address.h"
#include "lib/net/interface.h"

namespace diskwire {

inline constexpr size_t kNameSize = 224;
inline constexpr size_t kChapNameSize = 127;
inline constexpr size_t kChapSecretSize = 17;
inline constexpr UINT16 kDefaultPort = 3260;

// Four big-endian groups of 16 bits.
using Lun = std::array<UINT8, 8>;
using Isid = std::array<UINT8, 6>;

// ASCII text in a field of a record.
template <size_t kSize>
struct TextField {
  AsciiView View() const { return SplitOnce(AsciiView(characters, kSize), 0).before; }
  bool IsTerminated() const { return View().size() < kSize; }

  Result<void> Assign(AsciiView text) {
    if (text.size() >= kSize) return Error(EFI_INVALID_PARAMETER);
    *this = {};
    text.copy(characters, text.size());
    return {};
  }

  CHAR8 characters[kSize];
};

struct [[gnu::packed]] ISCSI_NIC_CONNECTION_SETTINGS {
  BOOLEAN Enabled;
  BOOLEAN InitiatorFromDhcp;
  EFI_IPv4_ADDRESS LocalIp;
  EFI_IPv4_ADDRESS SubnetMask;
  EFI_IPv4_ADDRESS Gateway;
  // Counts only together with InitiatorFromDhcp.
  BOOLEAN TargetFromDhcp;
  TextField<kNameSize> TargetName;
  EFI_IPv4_ADDRESS TargetIp;
  UINT16 TargetPort;
  Lun BootLun;
  Isid IsId;
};
static_assert(sizeof(ISCSI_NIC_CONNECTION_SETTINGS) == 259);

enum ChapType : UINT8 { kNoChap, kOneWayChap, kMutualChap };

// The reverse name and secret are those by which the target proves itself.
struct ISCSI_NIC_CHAP_SETTINGS {
  ChapType CHAPType;
  TextField<kChapNameSize> CHAPName;
  TextField<kChapSecretSize> CHAPSecret;
  TextField<kChapNameSize> ReverseChapName;
  TextField<kChapSecretSize> ReverseChapSecret;
};
static_assert(sizeof(ISCSI_NIC_CHAP_SETTINGS) == 289);

// Mutual CHAP with one secret in both directions lets anyone who replays our own answer pass for the target.
constexpr bool UsesOneSecretBothWays(const ISCSI_NIC_CHAP_SETTINGS& chap) {
  return chap.CHAPType == kMutualChap && chap.CHAPSecret.View() == chap.ReverseChapSecret.View();
}

// The stored settings as DHCP and redirections have changed them, and what only a lease tells.
struct IScsiSessionSettings : ISCSI_NIC_CONNECTION_SETTINGS {
  EFI_IPv4_ADDRESS PrimaryDns;
  EFI_IPv4_ADDRESS SecondaryDns;
  EFI_IPv4_ADDRESS DhcpServer;
};

inline constexpr EFI_GUID ISCSI_CONFIG_FORMSET_GUID = "6456ed61-3579-41c9-8a26-0a0bd62b78fc"_guid;

// The name of an interface's variables: "00-11-22-AA-BB-CC", and on VLAN 100 "00-11-22-AA-BB-CC\0064".
Result<String> IScsiMacToText(ByteSpan mac, UINT16 vlan_id);
Result<String> MacStringOf(EFI_HANDLE nic);

// Both refuse a variable of another size, a text without its terminator and an unknown type of CHAP.
Result<ISCSI_NIC_CONNECTION_SETTINGS> ReadConnectionSettings(const String& mac_string);
Result<ISCSI_NIC_CHAP_SETTINGS> ReadChapSettings(const String& mac_string);

Result<void> WriteSettings(const String& mac_string, const ISCSI_NIC_CONNECTION_SETTINGS& connection,
                           const ISCSI_NIC_CHAP_SETTINGS& chap);

// Deletes the settings of the interfaces that have gone since the last call, and records those that are there now.
Result<void> IScsiRefreshNicList();

}  // namespace diskwire
