#include "tagwright/vlan_page.h"

#include "lib/base/format.h"
#include "lib/device_path/locate.h"
#include "lib/net/interface.h"
#include "tagwright/messages.h"

namespace tagwright {
namespace {

constexpr EFI_GUID VLAN_CONFIG_FORMSET_GUID = "d79df6b0-ef44-43bd-9797-43e93bcf5fa8"_guid;

constexpr UINT16 kLargestVlanId = 4094;
constexpr UINT8 kHighestPriority = 7;
constexpr size_t kMostLines = 100;

struct VlanNvData {
  UINT16 VlanId;
  UINT8 Priority;
  // Not 0 for the lines that are marked for removal.
  UINT8 VlanList[kMostLines];
};
static_assert(sizeof(VlanNvData) == 104);

constexpr ifr::Storage kStorage = {VLAN_CONFIG_FORMSET_GUID, u"VlanNvData", 1, sizeof(VlanNvData)};

constexpr EFI_FORM_ID kListForm = 1;
constexpr EFI_FORM_ID kEntryForm = 2;
constexpr UINT16 kListLabel = 1;

enum Question : EFI_QUESTION_ID {
  kVlanId = 1,
  kPriority = 2,
  kFirstLine = 3,
  kAdd = 0x1000,
  kRemove = 0x2000,
  kEnterMenu = 0x3000,
};

// The entry form is there so that the page hears of each visit, and can read the list afresh.
constexpr auto kForms = ifr::FormSet(
    {VLAN_CONFIG_FORMSET_GUID, msg::kFormSetTitle, msg::kFormSetHelp, EFI_HII_PLATFORM_SETUP_FORMSET_GUID},
    ifr::VarStore(kStorage),
    ifr::Form(kEntryForm, msg::kFormTitle,
              ifr::Goto(kListForm, {kEnterMenu, msg::kEnterMenu, msg::kEnterMenuHelp, EFI_IFR_FLAG_CALLBACK})),
    ifr::Form(
        kListForm, msg::kFormTitle, ifr::Subtitle(msg::kCreateHeading),
        ifr::Numeric({kVlanId, msg::kVlanId, msg::kVlanIdHelp, 0, kStorage.At(offsetof(VlanNvData, VlanId))},
                     EFI_IFR_NUMERIC_SIZE_2 | EFI_IFR_DISPLAY_UINT_DEC, {.maximum = kLargestVlanId}),
        ifr::Numeric({kPriority, msg::kPriority, msg::kPriorityHelp, 0, kStorage.At(offsetof(VlanNvData, Priority))},
                     EFI_IFR_NUMERIC_SIZE_1 | EFI_IFR_DISPLAY_UINT_DEC, {.maximum = kHighestPriority}),
        ifr::Action({kAdd, msg::kAdd, msg::kAddHelp, EFI_IFR_FLAG_CALLBACK}), ifr::Subtitle(msg::kBlank),
        ifr::Subtitle(msg::kListHeading), ifr::Label(kListLabel), ifr::Label(ifr::kEndLabel),
        ifr::Action({kRemove, msg::kRemove, msg::kRemoveHelp, EFI_IFR_FLAG_CALLBACK})));

Result<EFI_HANDLE> NetVlanChildHandle(EFI_HANDLE controller, UINT16 vlan_id) {
  auto node = MakeNode<VLAN_DEVICE_PATH>();
  node.VlanId = vlan_id;
  const DevicePath path = TRY(DevPathAppendNode(TRY(DevPathOfHandle(controller)), node));
  const LocatedDevice nearest = TRY(LocateDevice(path, EFI_DEVICE_PATH_PROTOCOL_GUID));
  if (!nearest.remaining.empty()) return Error(EFI_NOT_FOUND);
  return nearest.handle;
}

// That no driver wants the handle is no failure of the page.
void StartNetworkStacksOn(EFI_HANDLE handle) { gBS->ConnectController(handle, nullptr, nullptr, true); }

}  // namespace

struct VlanNicPrivate::Settings : VlanNvData {};

VlanNicPrivate::VlanNicPrivate(EFI_HANDLE controller, Opened<EFI_VLAN_CONFIG_PROTOCOL> vlan_config)
    : SetupPage({VLAN_CONFIG_FORMSET_GUID, kForms, msg::kPackages, &kStorage}),
      controller_(controller),
      vlan_config_(std::move(vlan_config)) {}

Result<void> VlanNicPrivate::VlanSetupFormInstall(EFI_HANDLE agent) {
  const String help = TRY(Format(u"VLAN Configuration (MAC:%s)", TRY(NetMacStringOf(controller_))));
  TRY(Install({controller_, &EFI_VLAN_CONFIG_PROTOCOL_GUID, agent}));
  TRY(SetText(msg::kFormSetHelp, help));
  return SetText(msg::kFormHelp, help);
}

Result<EFI_BROWSER_ACTION_REQUEST> VlanNicPrivate::Callback(const BrowserEvent& event) {
  switch (event.action) {
    case EFI_BROWSER_ACTION_FORM_OPEN:
    case EFI_BROWSER_ACTION_FORM_CLOSE: return EFI_BROWSER_ACTION_REQUEST_NONE;
    case EFI_BROWSER_ACTION_CHANGING:
      if (event.question == kEnterMenu) TRY(VlanSetupFormRefresh());
      return EFI_BROWSER_ACTION_REQUEST_NONE;
    case EFI_BROWSER_ACTION_CHANGED: break;
    default: return Error(EFI_UNSUPPORTED);
  }
  if (event.question != kAdd && event.question != kRemove) return EFI_BROWSER_ACTION_REQUEST_NONE;

  Settings settings = {};
  TRY(ReadBrowserData(MutableBytesOf(settings)));
  Result<void> changed = event.question == kAdd ? AddVlan(settings) : RemoveMarkedVlans(settings);
  TRY(WriteBrowserData(BytesOf(settings)));
  TRY(changed);
  return EFI_BROWSER_ACTION_REQUEST_FORM_APPLY;
}

// What the controller refuses stays in the fields, to be corrected.
Result<void> VlanNicPrivate::AddVlan(Settings& settings) {
  const EFI_STATUS status = vlan_config_->Set(vlan_config_.Get(), settings.VlanId, settings.Priority);
  const Result<void> refreshed = VlanSetupFormRefresh();
  if (EFI_ERROR(status)) return Report(u"add", settings.VlanId, status);
  StartNetworkStacksOn(NetVlanChildHandle(controller_, settings.VlanId).ValueOr(controller_));
  settings.VlanId = 0;
  settings.Priority = 0;
  return refreshed;
}

// The marks go even if a VLAN stays, since the lines may have moved up beneath them.
Result<void> VlanNicPrivate::RemoveMarkedVlans(Settings& settings) {
  Result<void> removed;
  for (size_t line = 0; line < kMostLines; ++line) {
    if (std::exchange(settings.VlanList[line], 0) == 0 || line >= listed_.size()) continue;
    const EFI_STATUS status = vlan_config_->Remove(vlan_config_.Get(), listed_[line].VlanId);
    if (EFI_ERROR(status) && removed) removed = Report(u"remove", listed_[line].VlanId, status);
  }
  TRY(VlanSetupFormRefresh());
  if (listed_.empty()) StartNetworkStacksOn(controller_);
  return removed;
}

Error VlanNicPrivate::Report(TextView change, UINT16 vlan_id, EFI_STATUS status) {
  CHAR16 message[80];
  StrFormat(message, u"Failed to %s VLAN %d: %r", change, vlan_id, status);
  // To a browser, "unsupported" would mean that the page has nothing against it.
  return Refuse(message, status == EFI_UNSUPPORTED ? EFI_DEVICE_ERROR : status);
}

Result<Vector<EFI_VLAN_FIND_DATA>> VlanNicPrivate::FindVlans() const {
  UINT16 count = 0;
  EFI_VLAN_FIND_DATA* entries = nullptr;
  const EFI_STATUS status = vlan_config_->Find(vlan_config_.Get(), nullptr, &count, &entries);
  if (status == EFI_NOT_FOUND) return Vector<EFI_VLAN_FIND_DATA>();
  TRY(status);
  return Vector<EFI_VLAN_FIND_DATA>::Adopt(entries, count);
}

Result<void> VlanNicPrivate::VlanSetupFormRefresh() {
  // Should this fail half-way, no line may stand for another VLAN than it shows.
  listed_.Clear();
  Vector<EFI_VLAN_FIND_DATA> vlans = TRY(FindVlans());
  vlans.Truncate(kMostLines);
  prompts_.Rewind(HiiHandle());
  HII_OPCODE_BUFFER lines;
  for (size_t line = 0; line < vlans.size(); ++line) {
    const String prompt = TRY(Format(u"  VLAN ID:%4d, Priority:%d", vlans[line].VlanId, vlans[line].Priority));
    HiiOpCodeAddCheckBox(lines, {.id = static_cast<EFI_QUESTION_ID>(kFirstLine + line),
                                 .prompt = TRY(prompts_.Add(prompt)),
                                 .help = msg::kMarkHelp,
                                 .field = kStorage.At(offsetof(VlanNvData, VlanList) + line)});
  }
  TRY(ReplaceBetweenLabels(kListForm, kListLabel, lines));
  listed_ = std::move(vlans);
  return {};
}

}  // namespace tagwright
