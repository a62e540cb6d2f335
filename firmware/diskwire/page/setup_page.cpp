#include "diskwire/page/setup_page.h"

#include "diskwire/messages.h"
#include "diskwire/settings/initiator_name.h"
#include "diskwire/settings/text_forms.h"
#include "lib/base/format.h"
#include "lib/base/memory.h"
#include "lib/base/scope.h"

namespace diskwire {
namespace {

constexpr TextView kInvalidName = u"Invalid iSCSI Name!";
constexpr TextView kInvalidAddress = u"Invalid IP address!";
constexpr TextView kInvalidChap = u"CHAP Name or CHAP Secret is invalid!";
constexpr TextView kInvalidReverseChap = u"Reverse CHAP Name or Reverse CHAP Secret is invalid!";
constexpr TextView kNotSaved = u"Failed to Save";

// A field from the browser need not be terminated.
TextView TextOf(std::span<const CHAR16> field) { return SplitOnce(TextView(field.data(), field.size()), 0).before; }

void Show(std::span<CHAR16> field, TextView text) {
  MemZero(field.data(), field.size_bytes());
  StrFormat(field, u"%s", text);
}

// It leaves no copy in the pool, for the text may be a secret.
template <size_t kSize>
Result<TextField<kSize>> IScsiNarrowText(const CHAR16 (&field)[kSize]) {
  const TextView text = TextOf(field);
  if (text.size() == kSize || !FitsInBytes(text)) return Error(EFI_INVALID_PARAMETER);
  TextField<kSize> narrow = {};
  for (size_t index = 0; index < text.size(); ++index) narrow.characters[index] = static_cast<CHAR8>(text[index]);
  return narrow;
}

Result<TextField<kNameSize>> IqnNameOf(const CHAR16 (&field)[kNameSize]) {
  TextField<kNameSize> name = TRY(IScsiNarrowText(field));
  TRY(IScsiCheckIqnName({name.characters, name.View().size()}));
  return name;
}

Result<Lun> LunOf(const FormData& form) { return IScsiLunFromText(TRY(IScsiNarrowText(form.BootLun)).View()); }

Result<EFI_IPv4_ADDRESS> AddressOf(const CHAR16 (&field)[kAddressSize], bool (*is_fit)(Ip4Address)) {
  const Ip4Address address = TRY(IScsiIp4FromText(TRY(IScsiNarrowText(field)).View()));
  if (!is_fit(address)) return Error(EFI_INVALID_PARAMETER);
  return address.Wire();
}

bool IsHost(Ip4Address address) { return NetIp4IsUsableUnicast(address); }
bool IsHostOrNone(Ip4Address address) { return address.IsZero() || IsHost(address); }
bool IsMask(Ip4Address mask) { return NetMaskPrefixLength(mask) != kInvalidPrefixLength; }

// The OUI format, which has the two highest bits clear.
Isid DefaultIsid(const MacAddress& mac) {
  constexpr UINT8 kOuiBits = 0x3F;
  Isid isid = *ReadAt<Isid>(mac.address.Addr);
  isid[0] &= kOuiBits;
  return isid;
}

}  // namespace

IScsiSetupFormInfo::IScsiPortEntry::~IScsiPortEntry() { MemZero(&AuthConfig, sizeof(AuthConfig)); }

IScsiSetupFormInfo::IScsiSetupFormInfo()
    : SetupPage({.form_set = ISCSI_CONFIG_FORMSET_GUID,
                 .forms = SetupForms(),
                 .strings = msg::kPackages,
                 .storage = &kStorage}) {}

Result<void> IScsiSetupFormInfo::AddPort(EFI_HANDLE nic) {
  Owned<IScsiPortEntry> port = TRY(Make<IScsiPortEntry>());
  port->Controller = nic;
  port->MacString = TRY(MacStringOf(nic));
  port->Settings = ReadConnectionSettings(port->MacString).ValueOr({.IsId = DefaultIsid(TRY(NetMacAddressOf(nic)))});
  port->AuthConfig = ReadChapSettings(port->MacString).ValueOr({});
  TRY(ports_.Append(std::move(port)));
  return IScsiUpdatePortList();
}

Result<void> IScsiSetupFormInfo::RemovePort(EFI_HANDLE nic) {
  if (current_ != nullptr && current_->Controller == nic) current_ = nullptr;
  ports_.EraseIf([nic](const Owned<IScsiPortEntry>& port) { return port->Controller == nic; });
  return IScsiUpdatePortList();
}

Result<void> IScsiSetupFormInfo::IScsiUpdatePortList() {
  // A firmware that took no forms shows no page to list the ports on.
  if (HiiHandle() == nullptr) return {};
  HII_OPCODE_BUFFER list;
  port_texts_.Rewind(HiiHandle());
  EFI_QUESTION_ID key = kFirstPortKey;
  for (const Owned<IScsiPortEntry>& port : ports_) {
    const EFI_STRING_ID title = TRY(port_texts_.Add(TRY(Format(u"Port %s", port->MacString))));
    const EFI_STRING_ID help =
        TRY(port_texts_.Add(TRY(Format(u"Set the iSCSI parameters on port %s", port->MacString))));
    HiiOpCodeAddGoto(list, kPortForm, {.id = key++, .prompt = title, .help = help, .flags = EFI_IFR_FLAG_CALLBACK});
  }
  return ReplaceBetweenLabels(kMainForm, kPortsLabel, list);
}

Result<void> IScsiSetupFormInfo::IScsiPortEntryToForm(FormData& form) const {
  const ISCSI_NIC_CONNECTION_SETTINGS& settings = current_->Settings;
  form.Enabled = settings.Enabled;
  form.InitiatorFromDhcp = settings.InitiatorFromDhcp;
  form.TargetFromDhcp = settings.TargetFromDhcp;
  form.TargetPort = settings.TargetPort;
  form.CHAPType = current_->AuthConfig.CHAPType;
  Show(form.LocalIp, TRY(Ip4ToText(settings.LocalIp)));
  Show(form.SubnetMask, TRY(Ip4ToText(settings.SubnetMask)));
  Show(form.Gateway, TRY(Ip4ToText(settings.Gateway)));
  Show(form.TargetIp, TRY(Ip4ToText(settings.TargetIp)));
  Show(form.TargetName, TRY(ToUcs2(settings.TargetName.View())));
  Show(form.BootLun, TRY(IScsiLunToText(settings.BootLun)));
  Show(form.IsId, TRY(IScsiIsidToText(settings.IsId)));
  Show(form.CHAPName, TRY(ToUcs2(current_->AuthConfig.CHAPName.View())));
  Show(form.ReverseChapName, TRY(ToUcs2(current_->AuthConfig.ReverseChapName.View())));
  return {};
}

Result<void> IScsiSetupFormInfo::Load(MutableByteSpan storage) {
  if (!std::exchange(has_refreshed_nics_, true)) Ignore(IScsiRefreshNicList());
  FormData form = {};
  if (current_ != nullptr) TRY(IScsiPortEntryToForm(form));
  Show(form.InitiatorName, TRY(ToUcs2(ReadInitiatorName().ValueOr({}).View())));
  WriteAt(storage, 0, form);
  return {};
}

Result<EFI_BROWSER_ACTION_REQUEST> IScsiSetupFormInfo::Callback(const BrowserEvent& event) {
  const bool has_changed = event.action == EFI_BROWSER_ACTION_CHANGED;
  if (!has_changed && event.action != EFI_BROWSER_ACTION_CHANGING) return Error(EFI_UNSUPPORTED);
  FormData form = {};
  if (!ReadBrowserData(MutableBytesOf(form))) return Error(EFI_NOT_FOUND);

  // A refused value stays in view, but a secret never stays with the browser.
  const ScopeGuard hand_back([&] {
    Show(form.CHAPSecret, {});
    Show(form.ReverseChapSecret, {});
    Ignore(WriteBrowserData(BytesOf(form)));
  });
  if (has_changed) return OnChanged(event.question, form);
  TRY(ChoosePort(event.question, form));
  return EFI_BROWSER_ACTION_REQUEST_NONE;
}

Result<void> IScsiSetupFormInfo::ChoosePort(EFI_QUESTION_ID question, FormData& form) {
  if (question < kFirstPortKey) return {};
  const size_t index = question - kFirstPortKey;
  if (index >= ports_.size()) return Error(EFI_NOT_FOUND);
  current_ = ports_[index].Get();
  TRY(SetText(msg::kPortFormTitle, TRY(Format(u"Port %s", current_->MacString))));
  return IScsiPortEntryToForm(form);
}

Result<EFI_BROWSER_ACTION_REQUEST> IScsiSetupFormInfo::OnChanged(EFI_QUESTION_ID question, FormData& form) {
  if (question == kInitiatorNameKey) {
    const Result<TextField<kNameSize>> name = IqnNameOf(form.InitiatorName);
    if (!name) return Refuse(kInvalidName, name.Status());
    if (const Result<void> stored = WriteInitiatorName(*name); !stored) return Refuse(kNotSaved, stored.Status());
    return EFI_BROWSER_ACTION_REQUEST_FORM_APPLY;
  }
  if (current_ == nullptr) return Error(EFI_NOT_READY);
  TRY(question == kSaveKey ? Save(form) : AcceptValue(question, form));
  return question == kSaveKey ? EFI_BROWSER_ACTION_REQUEST_FORM_APPLY : EFI_BROWSER_ACTION_REQUEST_NONE;
}

Result<void> IScsiSetupFormInfo::AcceptValue(EFI_QUESTION_ID question, FormData& form) {
  ISCSI_NIC_CONNECTION_SETTINGS& settings = current_->Settings;
  ISCSI_NIC_CHAP_SETTINGS& chap = current_->AuthConfig;
  const auto take = [](auto& setting, const auto& value, TextView complaint) -> Result<void> {
    if (!value) return Refuse(complaint, value.Status());
    setting = *value;
    return {};
  };
  switch (question) {
    case kLocalIpKey: return take(settings.LocalIp, AddressOf(form.LocalIp, IsHost), kInvalidAddress);
    case kSubnetMaskKey: return take(settings.SubnetMask, AddressOf(form.SubnetMask, IsMask), u"Invalid Subnet Mask!");
    case kGatewayKey: return take(settings.Gateway, AddressOf(form.Gateway, IsHostOrNone), u"Invalid Gateway!");
    case kTargetIpKey: return take(settings.TargetIp, AddressOf(form.TargetIp, IsHost), kInvalidAddress);
    case kTargetNameKey: return take(settings.TargetName, IqnNameOf(form.TargetName), kInvalidName);
    case kBootLunKey: return take(settings.BootLun, LunOf(form), u"Invalid LUN string!");
    case kChapNameKey: return take(chap.CHAPName, IScsiNarrowText(form.CHAPName), kInvalidChap);
    case kChapSecretKey: return take(chap.CHAPSecret, IScsiNarrowText(form.CHAPSecret), kInvalidChap);
    case kReverseChapNameKey:
      return take(chap.ReverseChapName, IScsiNarrowText(form.ReverseChapName), kInvalidReverseChap);
    case kReverseChapSecretKey:
      return take(chap.ReverseChapSecret, IScsiNarrowText(form.ReverseChapSecret), kInvalidReverseChap);
    case kIsidKey:
      if (!IScsiIsidFromText(TextOf(form.IsId), settings.IsId)) {
        PopUp(u"Error! Input is incorrect, please input 6 hex numbers!\n");
      }
      Show(form.IsId, TRY(IScsiIsidToText(settings.IsId)));
      return {};
    case kDhcpKey:
      if (form.InitiatorFromDhcp == 0) form.TargetFromDhcp = 0;
      return {};
    default: return {};
  }
}

Result<void> IScsiSetupFormInfo::Save(const FormData& form) {
  if (form.CHAPType > kMutualChap) return Error(EFI_INVALID_PARAMETER);
  ISCSI_NIC_CONNECTION_SETTINGS& settings = current_->Settings;
  settings.Enabled = form.Enabled;
  settings.InitiatorFromDhcp = form.InitiatorFromDhcp;
  settings.TargetFromDhcp = form.TargetFromDhcp;
  settings.TargetPort = form.TargetPort != 0 ? form.TargetPort : kDefaultPort;
  current_->AuthConfig.CHAPType = static_cast<ChapType>(form.CHAPType);
  if (settings.Enabled != 0) TRY(CheckSettings());
  const Result<void> stored = WriteSettings(current_->MacString, settings, current_->AuthConfig);
  return stored ? stored : Refuse(kNotSaved, stored.Status());
}

Result<void> IScsiSetupFormInfo::CheckSettings() const {
  const ISCSI_NIC_CONNECTION_SETTINGS& settings = current_->Settings;
  const Ip4Address gateway = settings.Gateway;
  const Ip4Address mask = settings.SubnetMask;
  if (settings.InitiatorFromDhcp == 0 && !gateway.IsZero()) {
    if (mask.IsZero()) return Refuse(u"Gateway address is set but subnet mask is zero.");
    if (!gateway.InSubnet(settings.LocalIp, mask)) return Refuse(u"Local IP and Gateway are not in the same subnet.");
  }
  if (settings.TargetFromDhcp == 0) {
    if (!IsHost(settings.TargetIp)) return Refuse(u"Target IP is invalid!");
    if (settings.TargetName.View().empty()) return Refuse(u"iSCSI target name is NULL!");
  }
  const ISCSI_NIC_CHAP_SETTINGS& chap = current_->AuthConfig;
  if (chap.CHAPType != kNoChap && (chap.CHAPName.View().empty() || chap.CHAPSecret.View().empty())) {
    return Refuse(kInvalidChap);
  }
  if (chap.CHAPType == kMutualChap && (chap.ReverseChapName.View().empty() || chap.ReverseChapSecret.View().empty())) {
    return Refuse(kInvalidReverseChap);
  }
  if (UsesOneSecretBothWays(chap)) return Refuse(u"CHAP Secret and Reverse CHAP Secret must differ!");
  return {};
}

}  // namespace diskwire
