/*
 * Checks the conversions between device paths and text by running small tables of cases, each
 * pairing a text with its nodes in hexadecimal. Two helpers do the work: one parses a text and
 * returns the nodes' digits, the other builds a path from digits and renders it. Canonical texts
 * are checked in both directions. Lossy texts are only rendered, and loose spellings are parsed
 * and then rendered, so that what is compared is the canonical text. The form table is read as
 * well, so that a form added without a case fails a test.
 */
#include "lib/device_path/text.h"

#include <gtest/gtest.h>

#include "lib/device_path/node_forms.h"
#include "tests/support/hex.h"

namespace {

constexpr PathTextStyle kShortcuts{.allow_shortcuts = true};
constexpr PathTextStyle kDisplay{.display_only = true};

// A path's text, and its nodes in hexadecimal without the end node.
struct Case {
  std::string text;
  // Spaces only set fields and nodes apart. They are lost when the digits go through FromHex and
  // ToHex.
  std::string nodes;
  // Affects rendering alone, since the parser takes no style and accepts shortcuts either way.
  PathTextStyle style = {};
};

// Widens character by character, which suits ASCII texts only; a test with any other character has
// to call the parser itself. "refused" can't be mistaken for a result, as hexadecimal digits don't
// spell it.
std::string Parsed(const std::string& text) {
  const Result<DevicePath> path = DevPathParseText(std::u16string(text.begin(), text.end()));
  return path ? ToHex(path->node_bytes()) : "refused";
}

std::string Rendered(const Case& test) {
  // The cases leave out the end node, so it is added here: type 7F, subtype FF, length 4.
  const auto bytes = FromHex(test.nodes + "7FFF0400");
  const String text = *DevPathRenderText(*DevicePathView::Parse(bytes), test.style);
  return {text.begin(), text.end()};
}

// Counts bytes, not digits: Zeros(2) is "0000".
std::string Zeros(size_t bytes) { return std::string(2 * bytes, '0'); }

// A GUID's first three groups are stored with the low byte first, the rest in the order written,
// so 03020100-0504-0706 becomes 00 01 02 03, 04 05, 06 07.
const std::string kGuid = "03020100-0504-0706-0809-0A0B0C0D0E0F";
const std::string kGuidBytes = "000102030405060708090A0B0C0D0E0F";
// The 64-bit values 1 and 2, low byte first, for the many nodes that hold two such numbers side by
// side.
const std::string kOneTwo = "0100000000000000 0200000000000000";
const std::string kVt100 = "6560A6DF19B4D3119A2D0090273FC14D";
const std::string kFlow = "9D9A49372F54894CA02635DA142094E4";
// Stops before the last four bytes, so each case appends its own topology and its target port, 3.
// The 04000000 is the value that the text shows last, as 0x4.
const std::string kSas = "030A2C00 B4DD87D48B00D911AFDC001083FFCA4D 04000000" + kOneTwo;
// Both addresses are stored with the high byte first, unlike the numbers of most other nodes here.
// The topology and port are again left to the case.
const std::string kSasEx = "03161800 0102030405060708 0000000000000009";
const std::string kSasExText = "SasEx(0x0102030405060708,0x0000000000000009,0x3,";
const std::string kIpv6 = "2001:0DB8:0000:0000:0000:0000:0000:00AB";
// Four bytes, eleven zeros and one byte make up the 16 of an address.
const std::string kIpv6Bytes = "20010DB8" + Zeros(11) + "AB";
const std::string kLink = "FE80:0000:0000:0000:0000:0000:0000:0001";
const std::string kLinkBytes = "FE80" + Zeros(13) + "01";

// Every text here must be exactly what the renderer writes, and must parse back to exactly these
// bytes. In the first case 010106000201 is type 1, subtype 1, length 6, then function 2 and device
// 1, which the text gives in the opposite order; the comma is the instance end 7F010400. In a SAS
// case the topology bytes 32FF are 0xFF32: 0x2 for a drive bay, 0x10 for SATA, 0x20 for external,
// and bay 0xFF, counted from zero and so written 0x100.
const std::vector<Case> kBothWays = {
    {"PciRoot(0x0)/Pci(0x1,0x2),PcieRoot(0x3)",
     "02010C00D041030A00000000 010106000201 7F010400 02010C00D041080A03000000"},
    {"PcCard(0xA),", "010205000A 7F010400"},
    {"MemoryMapped(0xB,0x1,0x2)", "010318000B000000" + kOneTwo},
    {"VenHw(" + kGuid + ")", "01041400" + kGuidBytes},
    {"VenHw(DFA66065-B419-11D3-9A2D-0090273FC14D)", "01041400" + kVt100, kShortcuts},
    {"VenMsg(DFA66065-B419-11D3-9A2D-0090273FC14D)", "030A1400" + kVt100},
    {"VenMedia(" + kGuid + ",0AB0)", "04031600" + kGuidBytes + "0AB0"},
    {"Ctrl(0xFFFFFFFF)", "01050800FFFFFFFF"},
    {"BMC(0x1,0x1122334455667788)", "01060D00 01 8877665544332211"},
    {"Floppy(0x1)/Keyboard(0x2)", "02010C00D041040601000000 02010C00D041010302000000"},
    {"Serial(0x1)/ParallelPort(0x2)", "02010C00D041010501000000 02010C00D041010402000000"},
    {"Acpi(PNP0C0F,0x1)/Acpi(0x0011ABCD,0x2)", "02010C00D0410F0C01000000 02010C00CDAB110002000000"},
    {"AcpiEx(ABC0001,PNP0A03,0x5,h,c,u)", "02021600 43040100 05000000 D041030A 6800 7500 6300"},
    {"AcpiExp(ABC0001,@@@0000,u)", "02021400 43040100 00000000 00000000 00 7500 00"},
    {"AcpiAdr(0x1)/AcpiAdr(0x1,0x0,0x3)", "0203080001000000 02031000010000000000000003000000"},
    {"Ata(Secondary,Master,0x2)/Ata(Primary,Slave,0x0)", "0301080001000200 0301080000010000"},
    {"Scsi(0x1,0x200)/USB(0x1,0x2)/I2O(0x7)", "0302080001000002 030506000102 0306080007000000"},
    {"Fibre(0x1,0x2)", "0303180000000000" + kOneTwo},
    {"FibreEx(0x0102030405060708,0x0000000000000009)", "0315180000000000 0102030405060708 0000000000000009"},
    {"I1394(0000000000000010)", "0304100000000000 1000000000000000"},
    {"Infiniband(0x5," + kGuid + ",0x1,0x2,0x3)", "0309300005000000" + kGuidBytes + kOneTwo + "03" + Zeros(7)},
    {"VenPcAnsi()/VenVt100()", "030A1400 5347C1E0BEF9D2119A0C0090273FC14D 030A1400" + kVt100, kShortcuts},
    {"VenVt100Plus()", "030A1400 0BC7AE7BE057764C8E872F9E28088343", kShortcuts},
    {"VenUtf8()", "030A1400 D6A015ADEC8BCF4AA073D01DE77E2D88", kShortcuts},
    {"UartFlowCtrl(None)/UartFlowCtrl(XonXoff)", "030A1800" + kFlow + "00000000 030A1800" + kFlow + "02000000",
     kShortcuts},
    {"DebugPort()", "030A1500 D2E8A4EB5838EC41A2812647BA9660D0 00", kShortcuts},
    {"SAS(0x1,0x2,0x3,NoTopology,0,0,0,0x4)", kSas + "0000 0300", kShortcuts},
    {"SAS(0x1,0x2,0x3,SATA,External,Direct,0x100,0x4)", kSas + "32FF 0300", kShortcuts},
    {kSasExText + "SAS,Internal,Expanded,0)", kSasEx + "4100 0300"},
    {kSasExText + "0x81,0,0,0)", kSasEx + "8100 0300"},
    {"MAC(0011223344AB,0x1)", "030B2500 0011223344AB" + Zeros(26) + "01"},
    {"MAC(" + kGuidBytes + kGuidBytes + ",0x6)", "030B2500" + kGuidBytes + kGuidBytes + "06"},
    {"IPv4(10.0.2.2,UDP,Static,10.0.2.15,10.0.2.1,255.255.255.0)",
     "030C1B00 0A00020F 0A000202 00000000 1100 01 0A000201 FFFFFF00"},
    {"IPv4(0.0.0.0,0x1,DHCP,0.0.0.0,0.0.0.0,0.0.0.0)", "030C1B00" + Zeros(12) + "0100" + Zeros(9)},
    {"IPv6(" + kIpv6 + ",TCP,StatefulAutoConfigure," + kLink + ",0x40," + kIpv6 + ")",
     "030D3C00" + kLinkBytes + kIpv6Bytes + "00000000 0600 02 40" + kIpv6Bytes},
    {"Uart(115200,8,N,1.5)", "030E1300 00000000 00C2010000000000 08 01 02"},
    {"UsbClass(0x1,0x2,0xFE,0x4,0x5)", "030F0B00 01000200 FE0405"},
    {"UsbWwid(0x1,0x2,0x3,\"ab\")", "03100E00 030001000200 61006200"},
    {"Unit(0x1)/Sata(0x1,0xFFFF,0x3)/Vlan(4094)", "0311050001 03120A000100FFFF0300 03140600FE0F"},
    {"iSCSI(iq,0x1,0x200,CRC32C,None,CHAP_UNI,TCP)", "03131500 0000 0210 0002000000000000 0100 697100"},
    {"iSCSI(,0x0,0x0,None,CRC32C,None,reserved)", "03131300 0100 0808" + Zeros(11)},
    {"NVMe(0x1,08-07-06-05-04-03-02-01)", "03171000 01000000 0102030405060708"},
    {"Uri(h://a)/Uri()", "03180900 683A2F2F61 03180400"},
    {"UFS(0x1,0x2)/SD(0x3)/Emmc(0x4)", "031906000102 031A050003 031D050004"},
    {"Bluetooth(060504030201)", "031B0A00 010203040506"},
    {"Wi-Fi(ab)", "031C2400 6162" + Zeros(30)},
    {"HD(1,GPT," + kGuid + ",0x1,0x2)", "04012A00 01000000" + kOneTwo + kGuidBytes + "0202"},
    {"HD(4294967295,MBR,0x0000ABCD,0x1,0x2)", "04012A00 FFFFFFFF" + kOneTwo + "CDAB" + Zeros(14) + "0101"},
    {"HD(10,3,0,0x1,0x2)", "04012A00 0A000000" + kOneTwo + Zeros(16) + "0003"},
    {"CDROM(0x3,0x1,0x2)/Offset(0x1,0x2)", "0402180003000000" + kOneTwo + "0408180000000000" + kOneTwo},
    {"Media(" + kGuid + ")", "04051400" + kGuidBytes},
    {"Fv(" + kGuid + ")/FvFile(" + kGuid + ")", "04071400" + kGuidBytes + "04061400" + kGuidBytes},
    {"RamDisk(0x1,0x2,10," + kGuid + ")", "04092600" + kOneTwo + kGuidBytes + "0A00"},
    {"VirtualDisk(0x1,0x2,3)", "04092600" + kOneTwo + "5A53AB77FC454B625560F7B281D1F96E 0300"},
    {"VirtualCD(0x1,0x2,3)", "04092600" + kOneTwo + "30BD5A3D7541CE876D64D2ADE523C4BB 0300"},
    {"PersistentVirtualDisk(0x1,0x2,3)", "04092600" + kOneTwo + "C902EA5C074DD369269F4496FBE096F9 0300"},
    {"PersistentVirtualCD(0x1,0x2,3)", "04092600" + kOneTwo + "88810108CD4248BB100F5387D53DED3D 0300"},
    {"BBS(CDROM,a,0x1)/BBS(0x80,,0x0)", "05010A00030001006100 050109008000000000"},
    {"\\%s/pci(1)", "04040C00 5C0025007300 0000 04041200 700063006900280031002900 0000"},
    {"HardwarePath(9)/AcpiPath(9,01)/Msg(30,ABCD)", "01090400 0209050001 031E0600ABCD"},
    {"MediaPath(99)/BbsPath(2)/Path(6,1,00)", "04630400 05020400 0601050000"},

    // Nodes too short for their kind, and strings without an end.
    {"HardwarePath(1,07)/MediaPath(1)/Msg(10,0001)", "0101050007 04010400 030A06000001"},
    {"MediaPath(4,610062)/BbsPath(1,0100000061)", "04040700610062 050109000100000061"},
    {"AcpiPath(2," + Zeros(14) + ")", "02021200" + Zeros(14)},
    {"Msg(19," + Zeros(14) + "61)", "03131300" + Zeros(14) + "61"},
    {"VenMsg(37499A9D-542F-4C89-A026-35DA142094E4)", "030A1400" + kFlow, kShortcuts},
};

// Builds a case for each USB class that has a name of its own. One byte of code is the class; two
// bytes are class and subclass, and the name then implies both. So UsbAudio(0x1,0x2,0x4,0x5) ends
// in 01 04 05, while UsbIrdaBridge(0x1,0x2,0x5) ends in FE 02 05 and has one word less.
std::vector<Case> UsbClasses() {
  std::vector<Case> cases;
  // The first entry spells out the pair type because the list's element type can't be deduced from
  // bare braces.
  for (const auto& [name, code] : {std::pair<std::string, std::string>{"Audio", "01"},
                                   {"CDCControl", "02"},
                                   {"HID", "03"},
                                   {"Image", "06"},
                                   {"Printer", "07"},
                                   {"MassStorage", "08"},
                                   {"Hub", "09"},
                                   {"CDCData", "0A"},
                                   {"SmartCard", "0B"},
                                   {"Video", "0E"},
                                   {"Diagnostic", "DC"},
                                   {"Wireless", "E0"},
                                   {"DeviceFirmwareUpdate", "FE01"},
                                   {"IrdaBridge", "FE02"},
                                   {"TestAndMeasurement", "FE03"}}) {
    // The size is in digits, so 2 means a single byte.
    const bool has_subclass = code.size() == 2;
    cases.push_back({"Usb" + name + (has_subclass ? "(0x1,0x2,0x4,0x5)" : "(0x1,0x2,0x5)"),
                     "030F0B00 01000200" + code + (has_subclass ? "0405" : "05")});
  }
  return cases;
}

TEST(PathText, GoesBothWaysForEveryForm) {
  // Gathers all the texts for the search through the form table below.
  std::string all_texts;
  for (const std::vector<Case>& cases : {kBothWays, UsbClasses()}) {
    for (const Case& test : cases) {
      EXPECT_EQ(Rendered(test), test.text);
      // The round trip through FromHex strips the spaces, so that both sides have the same layout.
      EXPECT_EQ(Parsed(test.text), ToHex(FromHex(test.nodes))) << test.text;
      all_texts += test.text;
    }
  }
  for (const node_forms::Form& form : node_forms::AllForms()) {
    const std::string name(form.name.begin(), form.name.end());
    // A new named form fails here until a case above uses it. For a form without a name this looks
    // for "(" alone, which is always found.
    EXPECT_TRUE(all_texts.contains(name + "(")) << "no case for " << name;
  }
}

// Goes one way only, because these texts don't hold enough to rebuild the same nodes.
TEST(PathText, WritesShortAndLossyForms) {
  // The 13 zeros cover the reserved bytes, the baud rate and the data bits; zero in the last two
  // is written as DEFAULT. Parity 9 and stop bits 9 have no word and become "x".
  const std::string uart = "030E1300" + Zeros(13) + "0909";
  // With both flow controls set, the node between Uart and VenVt100 has no text, yet it still gets
  // its slash, hence the "//". In the short AcpiEx form an id of zero gives way to its string, so
  // the same three strings h, u and c show up in different places. The IPv4 node of 19 bytes and
  // the IPv6 node of 43 end before the gateway, so no words follow the local address.
  const std::vector<Case> cases = {
      {"", ""},
      {"Ata(0x2)/CDROM(0x3)/BBS(HD,a)", "0301080001000200 0402180003000000" + kOneTwo + "05010A00020001006100",
       kDisplay},
      {"IPv4(1.2.3.4)", "030C1B00 00000000 01020304" + Zeros(15), kDisplay},
      {"IPv6(" + kIpv6 + ")", "030D3C00" + kLinkBytes + kIpv6Bytes + Zeros(24), kDisplay},
      {"IPv4(1.2.3.4,TCP,Static,0.0.0.0)", "030C1300 00000000 01020304 00000000 0600 02"},
      {"IPv6(" + kIpv6 + ",UDP,Static," + kLink + ")", "030D2B00" + kLinkBytes + kIpv6Bytes + "00000000 1100 00"},
      {"AcpiEx(h,0x5,PNP0A03)", "02021600 00000000 05000000 D041030A 6800 7500 6300", kShortcuts},
      {"AcpiEx(ABC0001,u,c)", "02021600 43040100 00000000 00000000 6800 7500 6300", kShortcuts},
      {"Uart(DEFAULT,DEFAULT,x,x)//VenVt100()", uart + "030A1800" + kFlow + "03000000 030A1400" + kVt100, kShortcuts},
      {"iSCSI(,0x0,0x0,None,None,None,TCP)", "03131300 0000 0018" + Zeros(11)},
      {"UsbWwid(0x0,0x0,0x0,\"a\")", "03100F00" + Zeros(6) + "6100 0000 62"},
      {"Wi-Fi(" + std::string(32, 'f') + ")", "031C2400" + std::string(64, '6')},
  };
  for (const Case& test : cases) EXPECT_EQ(Rendered(test), test.text);
}

TEST(PathText, ReadsLooseSpellings) {
  // Plain 10 is decimal in Pci but hexadecimal in the second word of BMC. 0x102 keeps only its low
  // byte, 2, in a field of one byte. An odd last digit is kept as a high nibble by VenHw, where
  // abc gives ABC0, and dropped by HardwarePath, which gives AB. An empty word ends the list of
  // AcpiAdr, though one value is always stored. Path(127,255) spells an end node and leaves no
  // trace between its neighbours.
  const std::pair<std::string, std::string> cases[] = {
      {"Pci(10,2)", "Pci(0xA,0x2)"},
      {"Pci( 0x10,02)", "Pci(0x10,0x2)"},
      {"Pci(x10,0x102)", "Pci(0x0,0x2)"},
      {"//Pci()/,(Pci(1x)junk/", "Pci(0x0,0x0)/Pci(0x1,0x0)"},
      {"/", ""},
      {"BMC(10,10)", "BMC(0xA,0x10)"},
      {"Acpi(pnp0a03,0)", "PciRoot(0x0)"},
      {"AcpiAdr(1,,3)/AcpiAdr(,3)", "AcpiAdr(0x1)/AcpiAdr(0x0)"},
      {"Uart(DEFAULT,DEFAULT,Even,2)/Uart(1,7,5,D)", "Uart(115200,8,E,2)/Uart(1,7,S,D)"},
      {"Ata(1,1)", "Ata(Secondary,Slave,0x0)"},
      {"VenHw(1-2-3-04,abc)", "VenHw(00000001-0002-0003-0400-000000000000,ABC0)"},
      {"HardwarePath(9,abc)/Msg(99,a?bc)", "HardwarePath(9,AB)/Msg(99,A000)"},
      {"Bluetooth(a1b)", "Bluetooth(A10B00000000)"},
      {"IPv4(1.2,6,x,0x10,9.9.9.9)", "IPv4(1.2.0.0,TCP,DHCP,16.0.0.0,0.0.0.0,0.0.0.0)"},
      {"iSCSI(iq,1,2)", "iSCSI(iq,0x1,0x2,None,None,CHAP_BI,TCP)"},
      {"UsbWwid(1,2,3,ab)", "UsbWwid(0x1,0x2,0x3,\"ab\")"},
      {"SasEx(0x0102030405060708,9,3,SAS,3,1,2)", kSasExText + "SAS,External,Expanded,0x2)"},
      {"Wi-Fi(" + std::string(40, 'f') + ")", "Wi-Fi(" + std::string(32, 'f') + ")"},
      {"SD(1)/Path(127,255)/SD(2)", "SD(0x1)/SD(0x2)"},
  };
  // Renders in the default style, so the expected text has the long forms.
  for (const auto& [loose, exact] : cases) EXPECT_EQ(Rendered({"", Parsed(loose)}), exact) << loose;
}

TEST(PathText, RefusesWhatItCannotStore) {
  // The long texts are each one byte over the 65535 that a node's 16-bit length can express. Msg
  // has 4 bytes of header and 65532 of data. BBS has 8 before its string, then 65527 characters
  // and a terminator. The file name takes 4 + 2 * (32765 + 1). MAC gets 33 bytes for a field of
  // 32, and the Pci number is 2 to the power of 64.
  const std::string cases[] = {
      "",
      "PciRoot(0)/Pci(0x1,0x0",
      "Pci(1,0))/Pci(2,0)",
      "Pci(18446744073709551616,0)",
      "Acpi(PN,0)",
      "AcpiExp(PNP0A03)",
      "MAC(" + Zeros(33) + ",1)",
      "Path(127,255,00)",
      "Msg(99," + Zeros(65532) + ")",
      "Uri(" + std::string(65532, 'u') + ")",
      "BBS(HD," + std::string(65527, 'd') + ")",
      std::string(32765, 'f'),
  };
  // Cuts the text in a failure message, since some of these run to over 100,000 characters.
  for (const std::string& text : cases) EXPECT_EQ(Parsed(text), "refused") << text.substr(0, 40);
  // U+0100 doesn't fit the one byte that a character has in this field. Parsed can't spell it,
  // hence the direct call.
  EXPECT_FALSE(DevPathParseText(u"Wi-Fi(\u0100)"));
  // The largest node that is accepted: 4 + 65531 bytes, so the length reads FFFF. Its subtype 99
  // is 63 in hexadecimal.
  EXPECT_EQ(Parsed("Msg(99," + Zeros(65531) + ")").substr(0, 8), "0363FFFF");
}

TEST(PathText, ConvertsSingleNodes) {
  // A single node comes without an end node, so its bytes are compared whole.
  EXPECT_EQ(ToHex(DevNodeParseText(u"Pci(1,2)")->View().bytes()), "010106000201");
  // For a single node "/" and "," are part of the file name, whereas in a path they would part
  // nodes and instances. Rendering puts them back without any escape.
  const DeviceNode file = *DevNodeParseText(u"a/b,c");
  EXPECT_TRUE(*file.View().PathName() == u"a/b,c");
  EXPECT_TRUE(*DevNodeRenderText(file) == u"a/b,c");
}

}  // namespace
