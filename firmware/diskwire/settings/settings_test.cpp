/*
 * Checks the conversions between settings and text, the root path parser, and the boot table built
 * from a list of ports. Refused input matters as much as accepted input here, above all that a
 * refused root path changes nothing.
 */
#include <gtest/gtest.h>

#include "diskwire/boot_table.h"
#include "diskwire/settings/text_forms.h"
#include "tests/support/iscsi_script.h"

namespace diskwire {
namespace {

TEST(TextForms, LunsAddressesAndNames) {
  // Leading zeros in a group and zero groups at the end are not shown again, but a zero in between
  // is, and so is a lone first group.
  for (const auto& [typed, shown] : {std::pair{"4752-3A4F-6b7e-2F99", u"4752-3A4F-6B7E-2F99"},
                                     {"0-0-1", u"0-0-1"},
                                     {"04-10-0", u"4-10"},
                                     {"0", u"0"}}) {
    EXPECT_TRUE(*IScsiLunToText(*IScsiLunFromText(typed)) == shown) << typed;
  }
  for (const char* text : {"-1", "1--2", "12345", "1-2-3-4-5", "x"}) EXPECT_FALSE(IScsiLunFromText(text)) << text;
  EXPECT_EQ(*IScsiIp4FromText("10..2.3."), Ip4Address(10, 0, 2, 3));
  for (const char* text : {"10.1.2", "10.1.2.3.4", "10.1.2.256", "10.1.2.x"})
    EXPECT_FALSE(IScsiIp4FromText(text)) << text;
  constexpr UINT8 kMac[] = {0x00, 0xAB};
  EXPECT_TRUE(*IScsiMacToText(kMac, 10) == u"00-AB\\000a");
}

TEST(RootPath, IsTakenWholeOrNotAtAll) {
  ISCSI_NIC_CONNECTION_SETTINGS settings = {};
  ASSERT_TRUE(IScsiParseRootPath("iscsi:192.168.1.10:6:3261:1:IQN.a:b", settings));
  // The plus turns the port into a plain int, as a reference can't bind to a member of a packed
  // record.
  EXPECT_EQ(std::tuple(+settings.TargetPort, settings.BootLun, settings.TargetName.View()),
            std::tuple(3261, Lun{0, 1}, "iqn.a:b"));
  const ISCSI_NIC_CONNECTION_SETTINGS before = settings;
  // 68796 is 65536 + 3260, which would pass for the default port if it were cut to 16 bits. The
  // long name has 224 characters and so leaves no room for the terminator.
  const std::pair<std::string, EFI_STATUS> kCases[] = {
      {"ISCSI:1.1.1.1::::iqn.a", EFI_NOT_FOUND},
      {"iscsi:1.1.1.1:17:::iqn.a", EFI_INVALID_PARAMETER},
      {"iscsi:host::::iqn.a", EFI_INVALID_PARAMETER},
      {"iscsi:1.1.1.1::68796::iqn.a", EFI_INVALID_PARAMETER},
      {"iscsi:1.1.1.1:::", EFI_INVALID_PARAMETER},
      {"iscsi:1.1.1.1::::iqn." + std::string(220, 'a'), EFI_INVALID_PARAMETER},
      {"iscsi:1.1.1.1::::eui.0123", EFI_PROTOCOL_ERROR}};
  for (const auto& [path, status] : kCases) EXPECT_EQ(IScsiParseRootPath(path, settings).Status(), status) << path;
  // Some of these paths fail only at the name, after address, port and LUN have been parsed.
  EXPECT_TRUE(BytesEqual(BytesOf(settings), BytesOf(before)));
}

TEST(BootTable, HoldsThePortsThatFitAndFlagsOnlyThoseLoggedIn) {
  Account active = AccountWith(kMutualChap);
  // 223 characters are the most the field takes beside its terminator.
  ASSERT_TRUE(active.Settings.TargetName.Assign(std::string(223, 'a')));
  const Account idle = {};
  std::vector<BootTablePort> ports = {{.account = idle}};
  while (ports.size() < 9) ports.push_back({.account = active, .is_logged_in = true});
  const Bytes table = *BuildBootTable(ports, {});
  const auto word = [&](size_t offset) { return *ReadAt<UINT16>(table, offset); };
  // The word at `pointer` is itself an offset into the table, and the flags are the sixth byte of
  // the structure found there.
  const auto flags_behind = [&](size_t pointer) { return table[word(pointer) + 5]; };
  EXPECT_EQ(word(50), 10 + 5 * 4);
  EXPECT_EQ((std::array{flags_behind(56), flags_behind(58), flags_behind(60), flags_behind(62), flags_behind(64)}),
            (std::array<UINT8, 5>{3, 0, 0, 7, 3}));
  EXPECT_EQ(word(word(56) + 70), active.InitiatorName.View().size());
}

}  // namespace
}  // namespace diskwire
