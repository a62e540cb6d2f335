#include "lib/hii/setup_page.h"

#include <algorithm>
#include <cstring>

#include "lib/hii/config.h"
#include "tests/support/hii_test.h"
#include "tests/support/messages/messages.h"

namespace {

constexpr EFI_GUID kGuid = "04030201-0605-0807-090a-0b0c0d0e0f10"_guid;
constexpr ifr::Storage kStorage{.guid = kGuid, .name = u"Az", .id = 1, .size = sizeof(UINT32)};
constexpr auto kForms =
    ifr::FormSet({.guid = kGuid, .title = 2, .help = 3, .class_guid = kGuid}, ifr::VarStore(kStorage),
                 ifr::Form(1, 2, ifr::Label(1), ifr::Label(ifr::kEndLabel)));

const std::u16string kGuidHex = u"0102030405060708090a0b0c0d0e0f10";
const std::u16string kName = u"GUID=" + kGuidHex + u"&NAME=0041007a&PATH=";
const std::u16string kHeader = kName + u"01041400" + kGuidHex + u"7fff0400";
const std::u16string kWhole = u"OFFSET=0&WIDTH=0000000000000004&VALUE=";

// Its callback adds one to the browser's copy, and a line to the form.
class CounterPage final : public SetupPage {
 public:
  CounterPage()
      : SetupPage({.form_set = kGuid, .forms = kForms, .strings = test::msg::kPackages, .storage = &kStorage}) {}

  UINT32 counter = 0x11223344;

 private:
  Result<void> Load(MutableByteSpan storage) override {
    WriteAt(storage, 0, counter);
    return {};
  }
  Result<void> Commit(const Changes& changes) override { return changes.ApplyTo(MutableBytesOf(counter)); }
  Result<EFI_BROWSER_ACTION_REQUEST> Callback(const BrowserEvent& event) override {
    UINT32 edited = 0;
    TRY(ReadBrowserData(MutableBytesOf(edited)));
    TRY(WriteBrowserData(BytesOf(edited + 1)));
    TRY(ReplaceBetweenLabels(1, 1, HII_OPCODE_BUFFER(ifr::Subtitle(event.value.u16))));
    return EFI_BROWSER_ACTION_REQUEST_FORM_APPLY;
  }
};

struct Browser : EFI_FORM_BROWSER2_PROTOCOL {
  Browser() : EFI_FORM_BROWSER2_PROTOCOL{.BrowserCallback = Exchange} {}

  static EFI_STATUS EFIAPI Exchange(const EFI_FORM_BROWSER2_PROTOCOL* self, UINTN* size, EFI_STRING data,
                                    BOOLEAN retrieve, const EFI_GUID* guid, const CHAR16* name) {
    if (*guid != kStorage.guid || name != kStorage.name) return EFI_NOT_FOUND;
    std::u16string& elements = static_cast<const Browser*>(self)->elements;
    if (!retrieve) {
      elements = data;
      return EFI_SUCCESS;
    }
    const size_t needed = (elements.size() + 1) * sizeof(CHAR16);
    if (std::exchange(*size, needed) < needed) return EFI_BUFFER_TOO_SMALL;
    std::memcpy(data, elements.c_str(), needed);
    return EFI_SUCCESS;
  }

  mutable std::u16string elements;
};

class Page : public HiiTest {
 protected:
  Result<std::u16string> Extract(const std::u16string& request) {
    const CHAR16* progress = nullptr;
    Owned<CHAR16> results;
    const EFI_STATUS status =
        gHiiConfigRoutingProtocol->ExtractConfig(gHiiConfigRoutingProtocol, request.c_str(), &progress, results.Out());
    rest_ = progress;
    TRY(status);
    return std::u16string(results.Get());
  }

  EFI_STATUS Route(const std::u16string& configuration) {
    const CHAR16* progress = nullptr;
    const EFI_STATUS status =
        gHiiConfigRoutingProtocol->RouteConfig(gHiiConfigRoutingProtocol, configuration.c_str(), &progress);
    rest_ = progress;
    return status;
  }

  CounterPage page_;
  std::u16string rest_;
};

TEST_F(Page, HeadersAreLowerCaseAndMatchOnlySo) {
  EXPECT_EQ(*HiiBuildConfigHeader(&kGuid, u"Az", nullptr), kName);
  EXPECT_EQ(*HiiBuildConfigHeader(nullptr, u"", nullptr), u"GUID=&NAME=&PATH=");
  EXPECT_FALSE(HiiBuildConfigHeader(&kGuid, u"Az", gImageHandle));

  EXPECT_TRUE(HiiConfigHeaderMatches(kHeader, &kGuid, u"Az"));
  EXPECT_TRUE(HiiConfigHeaderMatches(u"anything", nullptr, u""));
  EXPECT_FALSE(HiiConfigHeaderMatches(kHeader, &kGuid, u"A"));
  EXPECT_FALSE(HiiConfigHeaderMatches(kHeader, &IFR_EXTENSION_GUID, u"Az"));
  EXPECT_FALSE(HiiConfigHeaderMatches(u"GUID=&NAME=0041007A&PATH=", nullptr, u"Az"));
  EXPECT_TRUE(HiiConfigSubStringEqual(kHeader, kName, u"&NAME=", u"&PATH="));
  EXPECT_FALSE(HiiConfigSubStringEqual(kName, kName, u"&PATH=", u"&NAME="));

  std::u16string text = u"A=AFG&OFFSET=Cd";
  HiiConfigStringLowerHex(text);
  EXPECT_EQ(text, u"A=afG&OFFSET=cd");
}

TEST_F(Page, ItsStorageIsReadAndWrittenThroughTheRouting) {
  ASSERT_TRUE(page_.Install());
  const std::u16string part = kHeader + u"&OFFSET=1&WIDTH=2";
  EXPECT_EQ(*Extract(kHeader + u"&" + part), kHeader + u"&" + kWhole + u"11223344&" + part + u"&VALUE=2233");
  EXPECT_EQ(rest_, u"");
  EXPECT_EQ(Extract(kHeader + u"&" + part + u"&OFFSET=4&WIDTH=1").Status(), EFI_DEVICE_ERROR);
  EXPECT_EQ(rest_, u"&OFFSET=4&WIDTH=1");

  EXPECT_EQ(Route(part + u"&VALUE=ABcd"), EFI_SUCCESS);
  EXPECT_EQ(Route(part + u"&VALUE=0&OFFSET=3&WIDTH=2&VALUE=0"), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Route(kName + u"7fff0400&OFFSET=0&WIDTH=4&VALUE=0"), EFI_NOT_FOUND);
  EXPECT_EQ(Route(u"GUID=00" + part.substr(std::size(u"GUID=0")) + u"&VALUE=0"), EFI_NOT_FOUND);
  EXPECT_EQ(page_.counter, 0x11ABCD44U);

  Owned<CHAR16> all;
  ASSERT_EQ(gHiiConfigRoutingProtocol->ExportConfig(gHiiConfigRoutingProtocol, all.Out()), EFI_SUCCESS);
  EXPECT_EQ(all.Get(), kHeader + u"&" + kWhole + u"11abcd44");
  ExpectCleanFailureOfEachAllocation([this] { return Extract(kHeader); });
}

TEST_F(Page, TheRoutingTellsTheSizeThatAResponseNeeds) {
  const EFI_HII_CONFIG_ROUTING_PROTOCOL* routing = gHiiConfigRoutingProtocol;
  const std::u16string response = kHeader + u"&OFFSET=2&WIDTH=3&VALUE=1";
  const CHAR16* progress = nullptr;
  UINTN size = 0;
  EXPECT_EQ(routing->ConfigToBlock(routing, response.c_str(), nullptr, &size, &progress), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 5U);
  UINT8 block[5];
  EXPECT_EQ(routing->ConfigToBlock(routing, response.c_str(), block, &size, &progress), EFI_SUCCESS);
  EXPECT_EQ(size, 4U);
  EXPECT_EQ(progress, response.c_str() + response.size());
}

TEST_F(Page, ACallbackReachesTheBrowsersCopyAndTheForm) {
  ASSERT_TRUE(page_.Install());
  const auto* access = *HandleProtocol<EFI_HII_CONFIG_ACCESS_PROTOCOL>(page_.DriverHandle());
  EFI_IFR_TYPE_VALUE value{.u16 = 0x7777};
  EFI_BROWSER_ACTION_REQUEST request = EFI_BROWSER_ACTION_REQUEST_NONE;
  const auto call = [&] {
    return Result<void>(access->Callback(access, EFI_BROWSER_ACTION_CHANGED, 1, 0, &value, &request));
  };
  EXPECT_EQ(call().Status(), EFI_NOT_FOUND);

  Browser browser;
  const InstalledProtocol installed = *InstallProtocol<EFI_FORM_BROWSER2_PROTOCOL>(nullptr, browser);
  ExpectCleanFailureOfEachAllocation([&] {
    browser.elements = u"OFFSET=0&WIDTH=4&VALUE=00ff";
    return call();
  });
  EXPECT_EQ(browser.elements, kWhole + u"00000100");
  EXPECT_EQ(request, EFI_BROWSER_ACTION_REQUEST_FORM_APPLY);
  const Bytes list = *HiiExportPackageList(page_.HiiHandle());
  const auto line = ifr::Sequence(ifr::Label(1), ifr::Subtitle(0x7777), ifr::Label(ifr::kEndLabel));
  EXPECT_FALSE(std::ranges::search(list, ByteSpan(line)).empty());
}

TEST_F(Page, AChildPageComesAndGoesWithoutATrace) {
  ASSERT_TRUE(page_.Install());
  const EFI_HANDLE controller = page_.DriverHandle();
  const size_t handle_count = EveryHandle()->size();
  ExpectCleanFailureOfEachAllocation([&]() -> Result<void> {
    CounterPage child;
    TRY(child.Install({controller, &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, gImageHandle}));
    EXPECT_TRUE(DevPathOfHandle(child.DriverHandle())->StartsWith(*DevPathOfHandle(controller)));
    const auto openers = TRY(OpenersOf(controller, EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID));
    EXPECT_EQ(openers.back().ControllerHandle, child.DriverHandle());
    EXPECT_EQ(openers.back().Attributes, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
    return {};
  });
  EXPECT_FALSE(CounterPage().Install({controller, &kGuid, gImageHandle}));
  EXPECT_EQ(EveryHandle()->size(), handle_count);
  EXPECT_EQ(HiiCollectHandles()->size(), 1U);
}

}  // namespace
