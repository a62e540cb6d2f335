// The device manager: the way to other drivers' setup pages. Those of network devices lie two levels down, behind a
// list of the devices.

#include "bootvane/devices/connect.h"
#include "bootvane/front/setup.h"
#include "bootvane/messages.h"
#include "bootvane/pages/driver_health.h"
#include "bootvane/pages/form_sets.h"
#include "bootvane/pages/health_page.h"
#include "bootvane/pages/menu_page.h"
#include "bootvane/pages/pages.h"
#include "lib/base/format.h"
#include "lib/base/scope.h"

namespace bootvane {
namespace {

constexpr EFI_GUID DEVICE_MANAGER_FORMSET_GUID = "c4a9d217-6e58-4b03-9f7d-81b25a0e6c39"_guid;

// Each level is a form, and its entries lie behind a label of its own.
enum Level : EFI_FORM_ID { kLeft = 0x0FFF, kMainList, kNetworkList, kNetworkDevice };
constexpr UINT16 LabelOf(Level level) { return level + 0x100; }
constexpr EFI_FORM_ID kMissingForm = kLeft;

constexpr EFI_QUESTION_ID kHealthKey = 0x1111;
constexpr EFI_QUESTION_ID kFirstDeviceKey = 0x2000;
constexpr EFI_QUESTION_ID kNetworkListKey = 0x3FFF;
constexpr EFI_QUESTION_ID kFirstFormSetKey = 0x4000;
constexpr size_t kMostEntries = 0x1000;

constexpr auto LevelForm(Level level, EFI_STRING_ID title, EFI_STRING_ID heading, const auto&... padding) {
  return ifr::Form(level, title, ifr::Subtitle(heading), ifr::Label(LabelOf(level)), ifr::Label(ifr::kEndLabel),
                   padding..., ifr::Subtitle(msg::kEmpty), ifr::Subtitle(msg::kPressEscToExit));
}

constexpr auto kForms =
    ifr::FormSet({DEVICE_MANAGER_FORMSET_GUID, msg::kDeviceManagerTitle, msg::kEmpty, DEVICE_MANAGER_FORMSET_GUID},
                 LevelForm(kMainList, msg::kDeviceManagerTitle, msg::kDevicesList, ifr::Subtitle(msg::kEmpty)),
                 LevelForm(kNetworkList, msg::kNetworkList, msg::kNetworkList),
                 LevelForm(kNetworkDevice, msg::kNetworkDeviceTitle, msg::kNetworkDevice));

constinit MenuPage* gPage = nullptr;

// Drivers add and remove pages while theirs are open, so every showing looks for them anew.
class Visit {
 public:
  Result<void> Run() {
    while (level_ != kLeft) {
      const ScopeGuard unregister([] { gPage->UnregisterPackages(); });
      TRY(gPage->RegisterPackages());
      TRY(Build());
      TRY(ActOn(TRY(gPage->Ask(level_))));
    }
    return {};
  }

 private:
  Result<void> Build() {
    form_sets_ = TRY(FindSetupFormSets());
    form_sets_.Truncate(kMostEntries);
    entries_ = {};
    TRY(level_ == kMainList ? ListMainEntries() : level_ == kNetworkList ? ListDevices() : ListPagesOfDevice());
    if (HasDriverHealth()) {
      HiiOpCodeAddSubtitle(entries_, msg::kDriverHealth);
      AddEntry(kHealthKey, PlatformIsHealthy() ? msg::kPlatformHealthy : msg::kPlatformNotHealthy,
               msg::kCheckHealthHelp);
    }
    return gPage->ReplaceBetweenLabels(level_, LabelOf(level_), entries_);
  }

  Result<void> ListMainEntries() {
    bool has_network_list = false;
    for (const SetupFormSet& form_set : form_sets_) {
      if (form_set.network_devices.empty()) {
        TRY(AddFormSet(form_set));
      } else if (!std::exchange(has_network_list, true)) {
        AddEntry(kNetworkListKey, msg::kNetworkList, msg::kNetworkListHelp);
      }
    }
    return {};
  }

  Result<void> ListDevices() {
    devices_.Clear();
    for (const SetupFormSet& form_set : form_sets_) {
      for (const TextView device : form_set.network_devices) {
        if (devices_.Contains(device) || devices_.size() == kMostEntries) continue;
        AddEntry(kFirstDeviceKey + devices_.size(), TRY(gPage->AddText(device)), msg::kNetworkDevice);
        TRY(devices_.Append(device));
      }
    }
    return {};
  }

  Result<void> ListPagesOfDevice() {
    const String title = TRY(Format(u"%s %s", TRY(gPage->GetText(msg::kNetworkDeviceTitle)), selected_device_));
    TRY(gPage->SetText(msg::kNetworkDeviceTitle, title));
    for (const SetupFormSet& form_set : form_sets_) {
      if (form_set.network_devices.Contains(selected_device_.View())) TRY(AddFormSet(form_set));
    }
    return {};
  }

  Result<void> AddFormSet(const SetupFormSet& form_set) {
    const auto copy_text = [&form_set](EFI_STRING_ID id) -> Result<EFI_STRING_ID> {
      const Result<String> text = HiiStringGet(form_set.handle, id);
      return text ? gPage->AddText(*text) : msg::kMissingString;
    };
    AddEntry(kFirstFormSetKey + form_sets_.IndexOf(&form_set), TRY(copy_text(form_set.title)),
             TRY(copy_text(form_set.help)));
    return {};
  }

  void AddEntry(size_t key, EFI_STRING_ID prompt, EFI_STRING_ID help) {
    HiiOpCodeAddGoto(entries_, kMissingForm, Interactive(key, prompt, help));
  }

  Result<void> ActOn(EFI_QUESTION_ID choice) {
    if (choice >= kFirstFormSetKey) {
      const SetupFormSet& form_set = form_sets_[choice - kFirstFormSetKey];
      Ignore(ShowFormSet(form_set.handle, &form_set.guid));
    } else if (choice == kNetworkListKey) {
      level_ = kNetworkList;
    } else if (choice >= kFirstDeviceKey) {
      TRY(selected_device_.Assign(devices_[choice - kFirstDeviceKey]));
      level_ = kNetworkDevice;
    } else if (choice == kHealthKey) {
      Ignore(ShowDriverHealth());
    } else {
      level_ = static_cast<Level>(level_ - 1);
    }
    return {};
  }

  Level level_ = kMainList;
  String selected_device_;
  Vector<SetupFormSet> form_sets_;
  // While the network list is shown: its entries, as views into `form_sets_`.
  Vector<TextView> devices_;
  HII_OPCODE_BUFFER entries_;
};

}  // namespace

Result<void> DeviceManagerInstall() {
  gPage = TRY(MenuPage::Create({.form_set = DEVICE_MANAGER_FORMSET_GUID, .forms = kForms, .strings = msg::kPackages},
                               MenuPage::Entries::kReferences));
  gPage->UnregisterPackages();
  return DriverHealthInstall(DEVICE_MANAGER_FORMSET_GUID);
}

Result<void> ShowDeviceManager() {
  if (gPage == nullptr) return Error(EFI_NOT_READY);
  EnsureAllDriversConnected();
  return Visit().Run();
}

}  // namespace bootvane
