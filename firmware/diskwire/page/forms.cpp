#include "diskwire/page/forms.h"

#include "diskwire/messages.h"

namespace diskwire {
namespace {

constexpr ifr::Lengths kNameLengths = {sizeof("iqn.") - 1, kNameSize - 1};
constexpr ifr::Lengths kChapNameLengths = {0, kChapNameSize - 1};

// Without a help of its own, a question repeats its prompt.
constexpr ifr::Question Plain(Key key, size_t offset, EFI_STRING_ID prompt, EFI_STRING_ID help = 0) {
  return {.id = key, .prompt = prompt, .help = help != 0 ? help : prompt, .field = kStorage.At(offset)};
}

// The page hears of its changes.
constexpr ifr::Question Watched(Key key, size_t offset, EFI_STRING_ID prompt, EFI_STRING_ID help = 0) {
  ifr::Question question = Plain(key, offset, prompt, help);
  question.flags = EFI_IFR_FLAG_CALLBACK;
  return question;
}

constexpr auto Address(Key key, size_t offset, EFI_STRING_ID prompt) {
  return ifr::String(Watched(key, offset, prompt, msg::kAddressHelp), {sizeof("0.0.0.0") - 1, kAddressSize - 1});
}

constexpr auto Secret(Key key, size_t offset, EFI_STRING_ID prompt) {
  constexpr UINT16 kShortest = 12, kLongest = kChapSecretSize - 1;
  return ifr::QuestionOpcode<EFI_IFR_PASSWORD>(EFI_IFR_PASSWORD_OP, Watched(key, offset, prompt, msg::kSecretHelp),
                                               kShortest, kLongest);
}

// clang-format off
constexpr auto kForms = ifr::FormSet(
    {ISCSI_CONFIG_FORMSET_GUID, msg::kTitle, msg::kHelp, EFI_HII_PLATFORM_SETUP_FORMSET_GUID},
    ifr::VarStore(kStorage),
    ifr::Form(kMainForm, msg::kTitle,
        ifr::String(Watched(kInitiatorNameKey, offsetof(FormData, InitiatorName), msg::kInitiatorName,
                            msg::kInitiatorNameHelp), kNameLengths),
        ifr::Label(kPortsLabel),
        ifr::Label(ifr::kEndLabel)),
    ifr::Form(kPortForm, msg::kPortFormTitle,
        ifr::CheckBox(Plain(kEnabledKey, offsetof(FormData, Enabled), msg::kEnable, msg::kEmpty)),
        ifr::CheckBox(Watched(kDhcpKey, offsetof(FormData, InitiatorFromDhcp), msg::kEnableDhcp)),
        ifr::SuppressIf(ifr::Equals(kDhcpKey, 1),
            Address(kLocalIpKey, offsetof(FormData, LocalIp), msg::kLocalIp),
            Address(kSubnetMaskKey, offsetof(FormData, SubnetMask), msg::kSubnetMask),
            Address(kGatewayKey, offsetof(FormData, Gateway), msg::kGateway)),
        ifr::SuppressIf(ifr::Equals(kDhcpKey, 0),
            ifr::CheckBox(Plain(kTargetFromDhcpKey, offsetof(FormData, TargetFromDhcp), msg::kTargetFromDhcp))),
        ifr::SuppressIf(ifr::Equals(kTargetFromDhcpKey, 1),
            ifr::String(Watched(kTargetNameKey, offsetof(FormData, TargetName), msg::kTargetName), kNameLengths),
            Address(kTargetIpKey, offsetof(FormData, TargetIp), msg::kTargetIp),
            ifr::Numeric(Plain(kTargetPortKey, offsetof(FormData, TargetPort), msg::kTargetPort),
                         EFI_IFR_NUMERIC_SIZE_2 | EFI_IFR_DISPLAY_UINT_DEC, {.maximum = UINT16_MAX}),
            ifr::String(Watched(kBootLunKey, offsetof(FormData, BootLun), msg::kBootLun, msg::kBootLunHelp), {1, 20})),
        ifr::OneOf(Plain(kChapTypeKey, offsetof(FormData, CHAPType), msg::kChapType, msg::kChapTypeHelp),
                   EFI_IFR_NUMERIC_SIZE_1,
            ifr::Option(msg::kNoChap, EFI_IFR_TYPE_NUM_SIZE_8, kNoChap, EFI_IFR_OPTION_DEFAULT),
            ifr::Option(msg::kOneWayChap, EFI_IFR_TYPE_NUM_SIZE_8, kOneWayChap),
            ifr::Option(msg::kMutualChap, EFI_IFR_TYPE_NUM_SIZE_8, kMutualChap)),
        ifr::SuppressIf(ifr::Equals(kChapTypeKey, kNoChap),
            ifr::String(Watched(kChapNameKey, offsetof(FormData, CHAPName), msg::kChapName), kChapNameLengths),
            Secret(kChapSecretKey, offsetof(FormData, CHAPSecret), msg::kChapSecret)),
        ifr::SuppressIf(!ifr::Equals(kChapTypeKey, kMutualChap),
            ifr::String(Watched(kReverseChapNameKey, offsetof(FormData, ReverseChapName), msg::kReverseChapName),
                        kChapNameLengths),
            Secret(kReverseChapSecretKey, offsetof(FormData, ReverseChapSecret), msg::kReverseChapSecret)),
        ifr::String(Watched(kIsidKey, offsetof(FormData, IsId), msg::kIsid, msg::kIsidHelp), {6, 12}),
        ifr::Action({.id = kSaveKey, .prompt = msg::kSave, .help = msg::kSave, .flags = EFI_IFR_FLAG_CALLBACK}),
        ifr::Goto(kMainForm, {.id = kBackKey, .prompt = msg::kBack, .help = msg::kBack})));
// clang-format on

}  // namespace

ByteSpan SetupForms() { return kForms; }

}  // namespace diskwire
