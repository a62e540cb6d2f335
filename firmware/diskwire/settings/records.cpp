/*
 * Stores the connection and CHAP settings of each network interface in two variables that share a
 * name made from its MAC address and VLAN, under different vendor GUIDs. A further variable lists
 * the interfaces seen at the last refresh. A refresh compares that list with the interfaces
 * present, deletes both variables of those that have gone, and then writes the new list.
 */
#include "diskwire/settings/records.h"

#include "lib/base/format.h"
#include "lib/services/protocol.h"
#include "lib/services/variable.h"
#include "uefi/iscsi_initiator_name.h"
#include "uefi/managed_network.h"

namespace diskwire {
namespace {

// The initiator name lies under this GUID too, as "I_NAME", so only the variable's name tells it
// from an interface's settings.
constexpr const EFI_GUID& kConnectionVendor = EFI_ISCSI_INITIATOR_NAME_PROTOCOL_GUID;
constexpr EFI_GUID ISCSI_CHAP_CONFIG_VARIABLE_GUID = "786ec0ac-65ae-4d1b-b137-0d110a483797"_guid;

// A byte that counts the entries, and the entries.
constexpr const CHAR16* kNicList = u"iSCSIDeviceList";

struct [[gnu::packed]] NicListEntry {
  // Relies on HwAddressSize being no more than the 32 bytes of Mac. An entry read from the stored
  // list must be checked for that first.
  ByteSpan Address() const { return BytesAt(Mac, HwAddressSize); }

  UINT8 Mac[sizeof(EFI_MAC_ADDRESS)];
  UINT8 HwAddressSize;
  UINT16 VlanId;
};
static_assert(sizeof(NicListEntry) == 35);

Result<Vector<NicListEntry>> PresentNics() {
  Vector<NicListEntry> nics;
  for (EFI_HANDLE nic : TRY(HandlesWith(EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL_GUID))) {
    const MacAddress mac = TRY(NetMacAddressOf(nic));
    NicListEntry entry = {.HwAddressSize = static_cast<UINT8>(mac.size), .VlanId = NetVlanIdOf(nic)};
    WriteAt(entry.Mac, 0, mac.address);
    TRY(nics.Append(entry));
  }
  return nics;
}

// A damaged list names nothing for certain, and so costs no settings.
Result<void> ForgetAbsentNics(ByteSpan stored, const Vector<NicListEntry>& present) {
  ByteReader list(stored);
  // The size has to match the count exactly: two entries take 1 + 2 * 35 = 71 bytes. This is what
  // lets the reads in the loop go unchecked.
  if (list.AtEnd() || *list.Read<UINT8>() * sizeof(NicListEntry) != stored.size() - 1) return {};
  while (!list.AtEnd()) {
    const NicListEntry known = *list.Read<NicListEntry>();
    if (known.HwAddressSize > sizeof(known.Mac)) continue;
    const auto is_same = [&known](const NicListEntry& nic) {
      return nic.VlanId == known.VlanId && BytesEqual(nic.Address(), known.Address());
    };
    if (present.FindIf(is_same) != nullptr) continue;
    const String name = TRY(IScsiMacToText(known.Address(), known.VlanId));
    // Failures are ignored, so one variable that can't be deleted keeps neither its partner nor
    // the remaining entries from their turn.
    Ignore(DeleteVariable(name.CStr(), kConnectionVendor));
    Ignore(DeleteVariable(name.CStr(), ISCSI_CHAP_CONFIG_VARIABLE_GUID));
  }
  return {};
}

}  // namespace

Result<String> IScsiMacToText(ByteSpan mac, UINT16 vlan_id) {
  String text;
  for (const UINT8 byte : mac) TRY(StrAppendFormat(text, text.empty() ? TextView(u"%02X") : u"-%02X", byte));
  if (vlan_id == 0) return text;
  // The VLAN's digits are put into lower case while those of the address stay in upper case. The
  // text is the key to stored variables, so another spelling would no longer find them.
  for (const CHAR16 character : TRY(Format(u"\\%04x", vlan_id))) TRY(text.Append(CharDowncase(character)));
  return text;
}

Result<String> MacStringOf(EFI_HANDLE nic) {
  const MacAddress mac = TRY(NetMacAddressOf(nic));
  return IScsiMacToText(mac.Span(), NetVlanIdOf(nic));
}

Result<ISCSI_NIC_CONNECTION_SETTINGS> ReadConnectionSettings(const String& mac_string) {
  const auto settings = TRY(ReadVariableAs<ISCSI_NIC_CONNECTION_SETTINGS>(mac_string.CStr(), kConnectionVendor));
  if (!settings.TargetName.IsTerminated()) return Error(EFI_INVALID_PARAMETER);
  return settings;
}

Result<ISCSI_NIC_CHAP_SETTINGS> ReadChapSettings(const String& mac_string) {
  const auto chap = TRY(ReadVariableAs<ISCSI_NIC_CHAP_SETTINGS>(mac_string.CStr(), ISCSI_CHAP_CONFIG_VARIABLE_GUID));
  // The stored byte can hold any value, and kMutualChap is the highest the enumeration knows.
  const bool is_sound = chap.CHAPType <= kMutualChap && chap.CHAPName.IsTerminated() &&
                        chap.CHAPSecret.IsTerminated() && chap.ReverseChapName.IsTerminated() &&
                        chap.ReverseChapSecret.IsTerminated();
  if (!is_sound) return Error(EFI_INVALID_PARAMETER);
  return chap;
}

// The variable that enables the interface comes last.
Result<void> WriteSettings(const String& mac_string, const ISCSI_NIC_CONNECTION_SETTINGS& connection,
                           const ISCSI_NIC_CHAP_SETTINGS& chap) {
  // If this write fails, the connection variable keeps its old contents.
  TRY(WriteVariable(mac_string.CStr(), ISCSI_CHAP_CONFIG_VARIABLE_GUID, kStoredBootVariable, BytesOf(chap)));
  return WriteVariable(mac_string.CStr(), kConnectionVendor, kStoredBootVariable, BytesOf(connection));
}

Result<void> IScsiRefreshNicList() {
  Vector<NicListEntry> present = TRY(PresentNics());
  // With no interface found, the old list and all settings stay as they are.
  if (present.empty()) return Error(EFI_NOT_FOUND);
  const Result<Bytes> stored = ReadVariable(kNicList, ISCSI_CONFIG_FORMSET_GUID);
  // A missing list is normal on the first run. Any other failure ends the refresh before the list
  // is overwritten.
  if (stored.Status() != EFI_NOT_FOUND) TRY(stored.Status());
  if (stored) TRY(ForgetAbsentNics(*stored, present));

  // The count is one byte, so of 300 interfaces 255 are recorded. The cut comes after the
  // comparison, which would otherwise take the others for absent.
  present.Truncate(UINT8_MAX);
  Bytes list;
  TRY(AppendBytes(list, static_cast<UINT8>(present.size()), present));
  return WriteVariable(kNicList, ISCSI_CONFIG_FORMSET_GUID, kStoredBootVariable, list);
}

}  // namespace diskwire
