/*
 * Builds the setup page for an interface's IPv4 settings and carries them between its text fields
 * and the configuration data. Loading the page composes a fresh form from the settings in force.
 * Saving runs the other way: both the save question and a routed configuration end in
 * Ip4SetupApplyForm, which reads the texts, checks them and then calls SetData. A change to an
 * address field is checked at once in Callback by the same functions, so a value is refused with
 * the same message while editing and while saving.
 */
#include "netquad/config/setup_page.h"

#include "lib/base/format.h"
#include "lib/base/text.h"
#include "netquad/config/config2.h"
#include "netquad/messages.h"

namespace netquad {
namespace {

using Form = IP4_CONFIG2_IFR_NVDATA;
using Addresses = Vector<EFI_IPv4_ADDRESS>;

// The numbers run on from 0x100, so kAddress is 0x102 and kSave 0x106. The tests use them as
// literals, so a question put in the middle shifts those after it.
enum QuestionId : EFI_QUESTION_ID { kConfigured = 0x100, kDhcp, kAddress, kMask, kGateway, kDnsServers, kSave };

constexpr EFI_FORM_ID kMainForm = 1;
constexpr UINT16 kNetworkDeviceClass = 4;
constexpr UINT16 kSingleUseSubclass = 3;
// Seven characters, four digits and three dots. This bounds what the browser takes; the parser
// below sets no minimum of its own.
constexpr UINT8 kShortestAddress = sizeof("0.0.0.0") - 1;
// Each leaves room for the terminator.
constexpr ifr::Lengths kAddressLengths{kShortestAddress, std::extent_v<decltype(Form::StationAddress)> - 1};
constexpr ifr::Lengths kListLengths{kShortestAddress, std::extent_v<decltype(Form::DnsAddress)> - 1};

// The forms, the page's base class and Load must agree on one layout: the offsets in kForms are
// those of Form, and the size is that of the whole structure.
constexpr ifr::Storage kStorage{
    .guid = IP4_CONFIG2_FORMSET_GUID, .name = u"IP4_CONFIG2_IFR_NVDATA", .id = 1, .size = sizeof(Form)};

// The callback flag is what brings a change of the question to Callback. The offset ties the
// question to its field in the storage.
constexpr ifr::Question Ask(QuestionId id, size_t offset, EFI_STRING_ID prompt, EFI_STRING_ID help) {
  return {.id = id, .prompt = prompt, .help = help, .flags = EFI_IFR_FLAG_CALLBACK, .field = kStorage.At(offset)};
}

// While the interface isn't marked as configured, only that checkbox and the save action show. The
// DHCP checkbox comes next, and the address fields show only with DHCP off. The save action has no
// field in the storage: it works through the callback alone.
constexpr auto kForms = ifr::FormSet(
    {.guid = IP4_CONFIG2_FORMSET_GUID,
     .title = msg::kTitle,
     .help = msg::kHelp,
     .class_guid = EFI_HII_PLATFORM_SETUP_FORMSET_GUID},
    ifr::Class(kNetworkDeviceClass), ifr::Subclass(kSingleUseSubclass), ifr::VarStore(kStorage),
    ifr::Form(kMainForm, msg::kFormTitle,
              ifr::CheckBox(Ask(kConfigured, offsetof(Form, Configure), msg::kConfigured, msg::kConfigured)),
              ifr::SuppressIf(ifr::Equals(kConfigured, 0), ifr::CheckBox(Ask(kDhcp, offsetof(Form, DhcpEnable),
                                                                             msg::kEnableDhcp, msg::kEnableDhcp))),
              ifr::SuppressIf(
                  ifr::Equals(kDhcp, 1) || ifr::Equals(kConfigured, 0),
                  ifr::String(Ask(kAddress, offsetof(Form, StationAddress), msg::kAddress, msg::kAddressHelp),
                              kAddressLengths),
                  ifr::String(Ask(kMask, offsetof(Form, SubnetMask), msg::kMask, msg::kMaskHelp), kAddressLengths),
                  ifr::String(Ask(kGateway, offsetof(Form, GatewayAddress), msg::kGateway, msg::kGatewayHelp),
                              kAddressLengths),
                  ifr::String(Ask(kDnsServers, offsetof(Form, DnsAddress), msg::kDnsServers, msg::kDnsServersHelp),
                              kListLengths)),
              ifr::Subtitle(msg::kBlank),
              ifr::Action({.id = kSave, .prompt = msg::kSave, .help = msg::kSave, .flags = EFI_IFR_FLAG_CALLBACK})));

// A field from the browser need not be terminated.
TextView TextOf(std::span<const CHAR16> field) { return SplitOnce(TextView(field.data(), field.size()), 0).before; }

// More lenient than the shell: an empty part is 0, and a dot may follow the last.
Result<Ip4Address> Ip4SetupTextToIp(TextView text) {
  // Left unset here, since the loop either fills all four bytes or returns an error.
  EFI_IPv4_ADDRESS address;
  // "10..0.2." gives 10, 0, 0 and 2, and nothing is left after the last dot. "10.0.0." fails,
  // because the text has run out before the fourth part.
  for (UINT8& byte : address.Addr) {
    if (text.empty()) return Error(EFI_INVALID_PARAMETER);
    const auto [digits, rest, has_dot] = SplitOnce(text, u'.');
    UINT32 number = 0;
    for (const CHAR16 digit : digits) {
      if (!CharIsDecimalDigit(digit)) return Error(EFI_INVALID_PARAMETER);
      number = number * 10 + static_cast<UINT32>(digit - u'0');
      // Checked after each digit, so the number never gets past 2559 and can't wrap. Checked only
      // at the end, 4294967298 would pass as 2.
      if (number > UINT8_MAX) return Error(EFI_INVALID_PARAMETER);
    }
    byte = static_cast<UINT8>(number);
    text = rest;
  }
  // A fifth part, as in "10.0.0.2.3", is still here after four rounds.
  if (!text.empty()) return Error(EFI_INVALID_PARAMETER);
  return address;
}

Result<Addresses> Ip4SetupTextToIpList(TextView text) {
  Addresses addresses;
  for (const TextView word : Split(text, u' ')) {
    // Leading, trailing and doubled blanks give empty words, which are skipped, so a blank field
    // is an empty list. One bad word fails the whole list.
    if (!word.empty()) TRY(addresses.Append(TRY(Ip4SetupTextToIp(word))));
  }
  return addresses;
}

// Those that don't fit the field whole are left out.
Result<void> Ip4SetupIpListToText(AddressList addresses, std::span<CHAR16> field) {
  size_t length = 0;
  for (const EFI_IPv4_ADDRESS address : addresses) {
    const String text = TRY(Ip4ToText(address));
    const TextView separator = length != 0 ? u" " : u"";
    // Reaching the size exactly is too long as well, as the terminator needs a place. The loop
    // goes on after an address that doesn't fit, because a shorter one further on still may.
    if (length + separator.size() + text.size() >= field.size()) continue;
    length += StrFormat(field.subspan(length), u"%s%s", separator, text);
  }
  return {};
}

// A field of 16 holds the longest address, 15 characters, so none is left out here.
Result<void> Ip4SetupIpToText(EFI_IPv4_ADDRESS address, std::span<CHAR16> field) {
  return Ip4SetupIpListToText({&address, 1}, field);
}

Result<Form> Ip4SetupFillForm(const Ip4Config2Data& config) {
  const DriverCall call;
  const Ip4LinkInterface& interface = *config.Host.Ip().View().default_interface;
  // Without an address the form is all zeros, even if the policy is DHCP already.
  if (!interface.Configured) return Form{};
  Form form{.Configure = 1, .DhcpEnable = config.Policy == Ip4Config2PolicyDhcp};
  // Under DHCP the address fields stay empty, since they hold only what a user sets by hand.
  if (form.DhcpEnable != 0) return form;
  TRY(Ip4SetupIpToText(interface.Address, form.StationAddress));
  TRY(Ip4SetupIpToText(interface.SubnetMask, form.SubnetMask));
  TRY(Ip4SetupIpToText(config.Gateways().empty() ? EFI_IPv4_ADDRESS{} : config.Gateways()[0], form.GatewayAddress));
  TRY(Ip4SetupIpListToText(config.DnsServers(), form.DnsAddress));
  return form;
}

}  // namespace

// Each gives the value of a field, or tells the user that it is wrong.
struct Ip4SetupFormInfo::Checks {
  static constexpr TextView kInvalidDns = u"Invalid Dns Server!";

  static Result<Ip4Address> Address(const Form& form) {
    Result<Ip4Address> address = Ip4SetupTextToIp(TextOf(form.StationAddress));
    // A text that can't be read and an address that no host can use get the same message.
    if (!address || !NetIp4IsUsableUnicast(*address)) return Refuse(u"Invalid IP address!");
    return address;
  }

  static Result<Ip4Address> Mask(const Form& form) {
    Result<Ip4Address> mask = Ip4SetupTextToIp(TextOf(form.SubnetMask));
    if (!mask || NetMaskPrefixLength(*mask) == kInvalidPrefixLength) return Refuse(u"Invalid Subnet Mask!");
    return mask;
  }

  static Result<Ip4Address> Gateway(const Form& form) {
    Result<Ip4Address> gateway = Ip4SetupTextToIp(TextOf(form.GatewayAddress));
    // Zero passes, as it stands for no gateway.
    if (!gateway || (!gateway->IsZero() && !NetIp4IsUsableUnicast(*gateway))) return Refuse(u"Invalid Gateway!");
    return gateway;
  }

  // Reading the list is apart from checking its servers, because saving puts up with a list that
  // can't be read but not with a server that can't be used.
  static Result<Addresses> DnsList(const Form& form) {
    Result<Addresses> servers = Ip4SetupTextToIpList(TextOf(form.DnsAddress));
    if (!servers) return Refuse(kInvalidDns, servers.Status());
    return servers;
  }

  static Result<void> DnsServers(AddressList servers) {
    for (const EFI_IPv4_ADDRESS server : servers) {
      if (!NetIp4IsUsableUnicast(server)) return Refuse(kInvalidDns);
    }
    return {};
  }
};

// Only a reference is kept, so the configuration data must outlive the page.
Ip4SetupFormInfo::Ip4SetupFormInfo(Ip4Config2Data& config)
    : SetupPage({.form_set = IP4_CONFIG2_FORMSET_GUID,
                 .forms = kForms,
                 .strings = msg::kPackages,
                 .storage = &kStorage,
                 .vendor = &IP4_DRIVER_ID_GUID}),
      config_(config) {}

Result<void> Ip4SetupFormInfo::Ip4SetupFormInstall() {
  const Ip4Link& link = config_.Host.Link().View();
  TRY(Install({.controller = link.Controller,
               .protocol = &EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL_GUID,
               .agent = link.Image}));
  CHAR16 text[64];
  // The help is read back and extended, so its own words come from the string package and only the
  // MAC address is added here.
  StrFormat(text, u"%s (MAC:%s)", TRY(GetText(msg::kHelp)), config_.MacText);
  TRY(SetText(msg::kHelp, text));
  StrFormat(text, u"MAC:%s", config_.MacText);
  return SetText(msg::kMacAddress, text);
}

Result<void> Ip4SetupFormInfo::Load(MutableByteSpan storage) {
  WriteAt(storage, 0, TRY(Ip4SetupFillForm(config_)));
  return {};
}

Result<void> Ip4SetupFormInfo::Commit(const Changes& changes) {
  // The changes are laid over a zeroed form, not over the current settings. Unless they set
  // Configure to 1, nothing is applied.
  Form form{};
  TRY(changes.ApplyTo(MutableBytesOf(form)));
  return Ip4SetupApplyForm(form);
}

Result<EFI_BROWSER_ACTION_REQUEST> Ip4SetupFormInfo::Callback(const BrowserEvent& event) {
  if (event.action != EFI_BROWSER_ACTION_CHANGED) return Error(EFI_UNSUPPORTED);
  Form form{};
  // The whole form is fetched, not just the changed value, because a save needs all the fields.
  if (!ReadBrowserData(MutableBytesOf(form))) return Error(EFI_NOT_FOUND);
  switch (event.question) {
    case kAddress: TRY(Checks::Address(form)); break;
    case kMask: TRY(Checks::Mask(form)); break;
    case kGateway: TRY(Checks::Gateway(form)); break;
    case kDnsServers: TRY(Checks::DnsServers(TRY(Checks::DnsList(form)))); break;
    // Settings are applied before the browser is asked to submit, so a refused field comes back as
    // an error and no submit is requested.
    case kSave: TRY(Ip4SetupApplyForm(form)); return EFI_BROWSER_ACTION_REQUEST_SUBMIT;
    default: break;
  }
  return EFI_BROWSER_ACTION_REQUEST_NONE;
}

Result<void> Ip4SetupFormInfo::Ip4SetupApplyForm(const Form& form) {
  // Passes the value as raw bytes with their count, so an enumerator, a structure and a list of
  // addresses all go the same way.
  const auto set = [this](EFI_IP4_CONFIG2_DATA_TYPE type, const auto& value) -> Result<void> {
    EFI_IP4_CONFIG2_PROTOCOL& protocol = config_.Protocol;
    return protocol.SetData(&protocol, type, BytesOf(value).size(), BytesOf(value).data());
  };
  // Succeeds without doing anything: clearing the checkbox neither removes the address nor changes
  // the policy.
  if (form.Configure != 1) return {};
  // The address fields are hidden in this case, so whatever they hold is ignored.
  if (form.DhcpEnable == 1) return set(Ip4Config2DataTypePolicy, Ip4Config2PolicyDhcp);

  // All checks come before the first set, so that a wrong field leaves the settings untouched.
  const Ip4Address address = TRY(Checks::Address(form));
  const Ip4Address mask = TRY(Checks::Mask(form));
  const Ip4Address gateway = TRY(Checks::Gateway(form));
  // A list that can't be read leaves the servers as they are, like an empty one.
  const Addresses servers = Checks::DnsList(form).ValueOr({});
  TRY(Checks::DnsServers(servers));

  // The policy has to come first, because under DHCP the protocol doesn't let the address, gateway
  // and servers be set by hand.
  TRY(set(Ip4Config2DataTypePolicy, Ip4Config2PolicyStatic));
  TRY(set(Ip4Config2DataTypeManualAddress, EFI_IP4_CONFIG2_MANUAL_ADDRESS{address, mask}));
  TRY(gateway.IsZero() ? Ip4Cfg2ClearGateways(config_) : set(Ip4Config2DataTypeGateway, gateway.Wire()));
  return servers.empty() ? Result<void>() : set(Ip4Config2DataTypeDnsServer, servers);
}

}  // namespace netquad
