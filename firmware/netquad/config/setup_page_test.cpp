#include "netquad/config/setup_page.h"

#include "board/core/decline.h"
#include "lib/base/scope.h"
#include "lib/hii/config.h"
#include "lib/hii/protocols.h"
#include "netquad/messages.h"
#include "tests/support/ip4_test.h"

namespace netquad {
namespace {

using Form = IP4_CONFIG2_IFR_NVDATA;

// copy() writes no terminator. A shorter text ends at the zeros of the fresh form, and one of 255
// characters fills the DNS field to its end without any.
Form Static(TextView address, TextView mask, TextView gateway, TextView dns = {}) {
  Form form{.Configure = 1};
  address.copy(form.StationAddress, std::size(form.StationAddress));
  mask.copy(form.SubnetMask, std::size(form.SubnetMask));
  gateway.copy(form.GatewayAddress, std::size(form.GatewayAddress));
  dns.copy(form.DnsAddress, std::size(form.DnsAddress));
  return form;
}

// With a console that only keeps the letters of what is shown, and a browser that holds one form.
class Page : public Ip4Test {
 protected:
  Page() {
    board::Decline<EFI_SUCCESS>(output_.SetAttribute, output_.SetCursorPosition, output_.EnableCursor,
                                input_.ReadKeyStroke);
  }

  // A complete response: the header names the storage by GUID, name and handle, the range covers
  // the whole form, and the form's bytes follow as the value.
  String Configuration(const Form& form) const {
    String request = *HiiBuildConfigHeader(&IP4_CONFIG2_FORMSET_GUID, u"IP4_CONFIG2_IFR_NVDATA", handle_);
    EXPECT_TRUE(HiiAppendWholeRange(request, sizeof(form)));
    return *HiiConfigBlockToResponse(request.CStr(), BytesOf(form));
  }

  EFI_STATUS Route(const Form& form) {
    const CHAR16* progress = nullptr;
    return access_->RouteConfig(access_, Configuration(form).CStr(), &progress);
  }

  // The fields, between bars.
  std::u16string Shown() {
    const CHAR16* progress = nullptr;
    Owned<CHAR16> results;
    Form form{};
    // A null request asks for the whole storage, so the test needn't build one.
    EXPECT_EQ(access_->ExtractConfig(access_, nullptr, &progress, results.Out()), EFI_SUCCESS);
    EXPECT_TRUE(HiiConfigResponseToBlock(results.Get(), MutableBytesOf(form)));
    const std::u16string flags{static_cast<CHAR16>('0' + form.Configure), static_cast<CHAR16>('0' + form.DhcpEnable)};
    // Each array is appended as a terminated string, so the zeros behind a text don't show.
    return flags + u"|" + form.StationAddress + u"|" + form.SubnetMask + u"|" + form.GatewayAddress + u"|" +
           form.DnsAddress;
  }

  EFI_STATUS Change(EFI_QUESTION_ID question, const Form& form) {
    const String configuration = Configuration(form);
    edited_ = configuration.View().substr(configuration.View().find(u"OFFSET"));
    EFI_IFR_TYPE_VALUE value{};
    // The value stays zero, since the page reads the form from the browser instead. Its answer
    // lands in request_, which keeps the last one if the page sets none.
    return access_->Callback(access_, EFI_BROWSER_ACTION_CHANGED, question, 0, &value, &request_);
  }

  // Empties the letters as well, so that the next pop-up is seen by itself.
  std::string TakePopUp() { return std::exchange(letters_, {}); }

  EFI_BROWSER_ACTION_REQUEST request_ = EFI_BROWSER_ACTION_REQUEST_NONE;

 private:
  EFI_STATUS Write(const CHAR16* text) {
    for (const CHAR16 letter : TextView(text)) {
      // Blanks, control characters and whatever lies above 'z', such as line-drawing characters,
      // are dropped. "Invalid IP address!" becomes "InvalidIPaddress!", however the pop-up is laid
      // out.
      if (letter > ' ' && letter <= 'z') letters_ += static_cast<char>(letter);
    }
    return EFI_SUCCESS;
  }
  EFI_STATUS QueryMode(UINTN /*mode*/, UINTN* columns, UINTN* rows) {
    *columns = *rows = 80;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Retrieve(const EFI_FORM_BROWSER2_PROTOCOL*, UINTN* size, EFI_STRING data, BOOLEAN,
                                    const EFI_GUID*, const CHAR16*) {
    const size_t needed = (edited_.size() + 1) * sizeof(CHAR16);
    // The size is in bytes with the terminator. It is set to what is needed in either case, so a
    // caller whose buffer was too small can come again with the right one.
    if (std::exchange(*size, needed) < needed) return EFI_BUFFER_TOO_SMALL;
    std::copy_n(edited_.c_str(), edited_.size() + 1, data);
    return EFI_SUCCESS;
  }

  // Taken from the first handle that has the protocol, so the page must be installed before these
  // members are initialised.
  EFI_HANDLE handle_ = HandlesWith(EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID)->front();
  EFI_HII_CONFIG_ACCESS_PROTOCOL* access_ = *HandleProtocol<EFI_HII_CONFIG_ACCESS_PROTOCOL>(handle_);
  // Static because Retrieve is a plain function that gets no pointer to the fixture.
  static inline std::u16string edited_;
  EFI_FORM_BROWSER2_PROTOCOL browser_{.BrowserCallback = Retrieve};
  // Declared after browser_, and so destroyed before the structure it was given.
  InstalledProtocol installed_ = *InstallProtocol(nullptr, browser_);

  std::string letters_;
  EFI_SIMPLE_TEXT_OUTPUT_MODE mode_{};
  Served<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, Page> output_{
      {.OutputString = Member<&Page::Write>::Call, .QueryMode = Member<&Page::QueryMode>::Call, .Mode = &mode_}, this};
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL input_{};
  ScopedValue<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*> console_out_{gST->ConOut, &output_};
  ScopedValue<EFI_SIMPLE_TEXT_INPUT_PROTOCOL*> console_in_{gST->ConIn, &input_};
};

TEST_F(Page, ItShowsWhatWasSaved) {
  EXPECT_EQ(*HiiStringGet(HiiCollectHandles()->front(), msg::kHelp),
            u"Configure network parameters. (MAC:0200000000AB)");
  EXPECT_EQ(Shown(), u"00||||");
  // Saves with untidy texts: an empty part, a dot at the end and surplus blanks. What is shown
  // afterwards is written anew from the settings, hence tidy.
  EXPECT_EQ(Change(0x106, Static(u"10..0.2.", u"255.255.255.0", u"10.0.0.1", u" 8.8.8.8  9.9.9.9 ")), EFI_SUCCESS);
  EXPECT_EQ(request_, EFI_BROWSER_ACTION_REQUEST_SUBMIT);
  const std::u16string saved = u"10|10.0.0.2|255.255.255.0|10.0.0.1|8.8.8.8 9.9.9.9";
  EXPECT_EQ(Shown(), saved);
  // Configure is 0 here, so routing succeeds and everything stays.
  EXPECT_EQ(Route({}), EFI_SUCCESS);
  EXPECT_EQ(Shown(), saved);

  // The unreadable list is complained about, yet the save succeeds: address, mask and gateway
  // change while the servers remain.
  EXPECT_EQ(Route(Static(u"10.0.0.3", u"255.0.0.0", u"0.0.0.0", u"nonsense")), EFI_SUCCESS);
  EXPECT_EQ(TakePopUp(), "InvalidDnsServer!");
  EXPECT_EQ(Shown(), u"10|10.0.0.3|255.0.0.0|0.0.0.0|8.8.8.8 9.9.9.9");
  // The zero gateway has removed the old one, so there is no route to a distant address.
  EXPECT_EQ(Ip4User(link_, kUdpUser).Send(kFarAway), EFI_NOT_FOUND);

  link_.dhcp.service.Install(link_.Handle());
  EXPECT_EQ(Route({.Configure = 1, .DhcpEnable = 1}), EFI_SUCCESS);
  link_.dhcp.Grant(kHere, kRouter);
  EXPECT_EQ(Shown(), u"11||||");
}

TEST_F(Page, OfLongListsItShowsWhatFits) {
  SetAddress(link_, kHere);
  // Of the two gateways only the first appears on the page.
  SetItem(link_, Ip4Config2DataTypeGateway, std::vector<EFI_IPv4_ADDRESS>{kRouter, kPeer});
  std::vector<EFI_IPv4_ADDRESS> servers;
  for (UINT8 last = 100; last < 120; ++last) servers.push_back({{100, 100, 100, last}});
  SetItem(link_, Ip4Config2DataTypeDnsServer, servers);
  EXPECT_TRUE(Shown().starts_with(u"10|10.0.0.2|255.255.255.0|10.0.0.1|100.100.100.100 "));
  // Fifteen of the twenty servers fit: 15 texts of 15 characters and 14 blanks make 239. One more
  // would make 255, leaving no place for the terminator in a field of 255.
  EXPECT_TRUE(Shown().ends_with(u" 100.100.100.114"));
}

TEST_F(Page, AWrongFieldIsNamedAndNothingIsApplied) {
  const TextView good = u"10.0.0.2", mask = u"255.0.0.0";
  const std::tuple<EFI_QUESTION_ID, Form, const char*> cases[] = {
      {0x102, Static(u"10.0.0.", mask, good), "InvalidIPaddress!"},
      {0x102, Static(u"10.0.0.2.3", mask, good), "InvalidIPaddress!"},
      {0x102, Static(u" 10.0.0.2", mask, good), "InvalidIPaddress!"},
      {0x102, Static(u"1.0.0.4294967298", mask, good), "InvalidIPaddress!"},
      {0x102, Static(u"224.0.0.1", mask, good), "InvalidIPaddress!"},
      {0x103, Static(good, u"255.0.255.0", good), "InvalidSubnetMask!"},
      {0x104, Static(good, mask, u"255.255.255.255"), "InvalidGateway!"},
      {0x105, Static(good, mask, good, u"8.8.8.8 0.0.0.0"), "InvalidDnsServer!"},
  };
  for (const auto& [question, form, complaint] : cases) {
    // Each form is tried as a change of the wrong field and then as a save, which must find the
    // same fault among fields that are otherwise good.
    for (const EFI_QUESTION_ID changed : {question, EFI_QUESTION_ID{0x106}}) {
      EXPECT_EQ(Change(changed, form), EFI_INVALID_PARAMETER);
      EXPECT_EQ(TakePopUp(), complaint);
    }
  }
  // With no terminator in the field, reading must stop at its end. The 255 zeros are then one part
  // where four are needed.
  EXPECT_EQ(Change(0x105, Static(good, mask, good, std::u16string(255, u'0'))), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Shown(), u"00||||");
}

}  // namespace
}  // namespace netquad
