#include "lib/services/driver_model.h"

#include <gtest/gtest.h>

#include "lib/services/protocol.h"
#include "tests/support/firmware.h"

namespace {

using enum LanguageCodes;

constexpr EFI_GUID kSample = "5d0c7a41-93be-4f27-8a61-c2e4b7f0193d"_guid;

InstalledProtocol InstallSample() { return *InstalledProtocol::Install(nullptr, kSample, &kSample); }

EFI_TPL CurrentTpl() { return RaisedTpl(TPL_HIGH_LEVEL).Previous(); }

TEST(DriverBinding, IsInstalledWithoutTheNamesThatAreSwitchedOff) {
  EFI_DRIVER_BINDING_PROTOCOL binding = {};
  EFI_COMPONENT_NAME_PROTOCOL name = {};
  EFI_COMPONENT_NAME2_PROTOCOL name2 = {};
  ASSERT_TRUE(InstallDriverBindingWithNames(gImageHandle, binding, nullptr, &name, &name2));
  EXPECT_EQ(binding.ImageHandle, gImageHandle);
  EXPECT_EQ(FindProtocol<EFI_DRIVER_BINDING_PROTOCOL>(binding.DriverBindingHandle), &binding);
  EXPECT_EQ(ProtocolsOn(binding.DriverBindingHandle)->size(), 1U);
  RestartFirmware();
}

TEST(ProtocolNotifyEvent, FiresAtOnceAndThenForEachInstance) {
  struct Listener {
    void* registration = nullptr;
    int calls = 0;
  } listener;
  const auto notify = [](EFI_EVENT, void* context) EFIAPI {
    EXPECT_NE(static_cast<Listener*>(context)->registration, nullptr);
    ++static_cast<Listener*>(context)->calls;
  };
  const Event event = *CreateProtocolNotifyEvent(kSample, TPL_CALLBACK, notify, &listener, &listener.registration);
  EXPECT_EQ(listener.calls, 1);
  const InstalledProtocol instance = InstallSample();
  EXPECT_EQ(listener.calls, 2);
}

TEST(ChildHandleTest, WantsAnOpenOnBehalfOfThatChild) {
  const InstalledProtocol controller = InstallSample();
  const InstalledProtocol child = InstallSample();
  const auto open = [&](UINT32 how) {
    return *ProtocolUse::Open(controller.Handle(), kSample, gImageHandle, child.Handle(), how);
  };
  const ProtocolUse by_driver = open(EFI_OPEN_PROTOCOL_BY_DRIVER);
  EXPECT_EQ(ChildHandleTest(controller.Handle(), child.Handle(), kSample).Status(), EFI_UNSUPPORTED);
  const ProtocolUse by_child = open(EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
  EXPECT_TRUE(ChildHandleTest(controller.Handle(), child.Handle(), kSample));
  EXPECT_FALSE(ChildHandleTest(controller.Handle(), gImageHandle, kSample));
  EXPECT_EQ(ChildHandleTest(gImageHandle, child.Handle(), kSample).Status(), EFI_UNSUPPORTED);
}

TEST(TplLock, RaisesThePriorityForOneHolder) {
  TPL_LOCK lock = TplLockInit(TPL_NOTIFY);
  const RaisedTpl caller(TPL_CALLBACK);
  {
    const HeldLock held = *TplLockTryAcquire(lock);
    EXPECT_EQ(TplLockTryAcquire(lock).Status(), EFI_ACCESS_DENIED);
    EXPECT_EQ(CurrentTpl(), TPL_NOTIFY);
  }
  EXPECT_EQ(CurrentTpl(), TPL_CALLBACK);
  EXPECT_TRUE(TplLockTryAcquire(lock));
}

TEST(NameTable, ServesSupportedLanguagesByPrefix) {
  constexpr NAME_STRING_ENTRY kNames[] = {{";de;;fr;", u"first"}, {"eng;en", u"second"}, {"en-US", u"never"}};
  const struct {
    const char* language;
    AsciiView supported;
    LanguageCodes codes;
    TextView name;
  } kCases[] = {
      {"en-US", "en;fr", kRfc4646, u""},
      {"en", "en-US", kRfc4646, u""},
      {"en-US", ";fr;;en-US", kRfc4646, u"second"},
      {"fr", "en;fr", kRfc4646, u"first"},
      {"it", "it", kRfc4646, u""},
      {"", ";", kRfc4646, u""},
      {"fra", "engfra", kIso639, u"first"},
      {"eng", "xengxx", kIso639, u""},
      {"en", "engen", kIso639, u""},
  };
  for (const auto& [language, supported, codes, name] : kCases) {
    const Result<const CHAR16*> found = NameTableLookup(language, supported, kNames, codes);
    EXPECT_EQ(found.Status(), name.empty() ? EFI_UNSUPPORTED : EFI_SUCCESS) << language;
    EXPECT_EQ(found.ValueOr(u""), name) << language;
  }
  EXPECT_EQ(NameTableLookup(nullptr, "en", kNames, kRfc4646).Status(), EFI_INVALID_PARAMETER);
}

TEST(NameTable, GrowsByWholeRows) {
  constexpr AsciiView kSupported = "en;fr;fr-CA";
  NameTable table;
  const auto add = [&](const char* language, TextView name) {
    return NameTableAdd(language, kSupported, table, name, kRfc4646).Status();
  };
  EXPECT_EQ(add("fr", u"nom"), EFI_SUCCESS);
  EXPECT_EQ(add("fr-CA", u"nom"), EFI_ALREADY_STARTED);
  EXPECT_EQ(add("de", u"Name"), EFI_UNSUPPORTED);
  EXPECT_EQ(add("en", u""), EFI_INVALID_PARAMETER);
  for (size_t nth = 1;; ++nth) {
    const FailingAllocation failing(nth);
    const EFI_STATUS status = add("en", u"name");
    ASSERT_EQ(status, failing.HasFailed() ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS);
    if (!failing.HasFailed()) break;
  }
  EXPECT_EQ(TextView(*NameTableLookup("fr", kSupported, table, kRfc4646)), u"nom");
  EXPECT_EQ(TextView(*NameTableLookup("en", kSupported, table, kRfc4646)), u"name");
  NameTableFree(table);
  EXPECT_FALSE(NameTableLookup("en", kSupported, table, kRfc4646));
}

TEST(EnglishComponentName, NamesTheDriverAndWhatItsNamerNamesInEnglishAlone) {
  static int child_record = 0;
  EFI_HANDLE child = &child_record;
  constexpr ControllerNamer kNamer = [](EFI_HANDLE /*controller*/, EFI_HANDLE of) -> Result<const CHAR16*> {
    if (of != &child_record) return Error(EFI_NOT_FOUND);
    return u"Sample Child";
  };
  EnglishComponentName<EFI_COMPONENT_NAME_PROTOCOL> name(u"Sample Driver", kNamer);
  EnglishComponentName<EFI_COMPONENT_NAME2_PROTOCOL> name2(u"Sample Driver", kNamer);
  const CHAR16* text = nullptr;
  EXPECT_EQ(name.GetDriverName(&name, "eng", &text), EFI_SUCCESS);
  EXPECT_EQ(TextView(text), u"Sample Driver");
  EXPECT_EQ(name2.GetControllerName(&name2, nullptr, child, "en", &text), EFI_SUCCESS);
  EXPECT_EQ(TextView(text), u"Sample Child");
  EXPECT_EQ(name.GetControllerName(&name, nullptr, child, "en", &text), EFI_UNSUPPORTED);
  EXPECT_EQ(name2.GetControllerName(&name2, nullptr, child, "en", nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(name2.GetDriverName(nullptr, "en", &text), EFI_INVALID_PARAMETER);
  // What the namer doesn't know is refused as it says, whatever the language and the place for the answer.
  EXPECT_EQ(name2.GetControllerName(&name2, nullptr, nullptr, "fr", nullptr), EFI_NOT_FOUND);
  EnglishComponentName<EFI_COMPONENT_NAME2_PROTOCOL> nameless(u"Sample Driver");
  EXPECT_EQ(nameless.GetControllerName(&nameless, nullptr, child, "en", &text), EFI_UNSUPPORTED);
}

}  // namespace
