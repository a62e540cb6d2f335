#include "shell/core/protocol/consistent_names.h"

#include <gtest/gtest.h>

#include "lib/device_path/text.h"

namespace shell {
namespace {

TEST(ConsistentNames, EncodeTheNodesBelowTheHardware) {
  ConsistMapTable table;
  for (TextView hardware : {u"PciRoot(0x0)/Pci(0x14,0x0)", u"PciRoot(0x0)/Pci(0x1F,0x0)"}) {
    ASSERT_TRUE(table.Append(*String::Copy(hardware)));
  }
  const struct {
    TextView nodes;
    TextView name;
  } kCases[] = {
      {u"Pci(0x14,0)/USB(3,0)/HD(1,MBR,0,0,0)", u"HD0d0b:"},
      {u"Pci(0x1F,0)/Scsi(0,0)/HD(2,MBR,0,0,0)", u"HD1a0c:"},
      {u"Pci(0x1F,0)/Sata(25,65535,0)/CDROM(1)", u"CD1ba65535a1:"},
      {u"Pci(0x1F,0)/Floppy(1)", u"FP1b:"},
      {u"Pci(0x1F,0)/MAC(0123456789AF,1)", u"F1abcdefghijkp:"},
      {u"Pci(0x1F,0)/Unit(0)/I1394(000000000000F120)", u"F1a151620:"},
      {u"Pci(0x1F,0)/IPv4(10.0.0.1,TCP,Static,0.0.0.2)", u"F1aaaaaaac0akaaaaab0:"},
  };
  for (const auto& [nodes, name] : kCases) {
    const DevicePath path = *DevPathParseText(*String::Join({u"PciRoot(0)/", nodes}));
    EXPECT_EQ(std::u16string(*ConsistMapMakeName(path, table)), name);
  }
  EXPECT_EQ(ConsistMapMakeName(*DevPathParseText(u"PciRoot(1)/Scsi(0,0)"), table).Status(), EFI_NOT_FOUND);
}

}  // namespace
}  // namespace shell
