/*
 * Checks the PCI device through the protocols that it installs, as firmware would call it, and the
 * dump parser on its own. The fixture restarts the firmware and adds a Pci with the built-in
 * functions, so the expected values depend on that dump.
 */
#include "board/devices/pci/pci.h"

#include <gtest/gtest.h>

#include "board/core/machine.h"
#include "lib/services/protocol.h"
#include "tests/support/firmware.h"

namespace board {
namespace {

class PciTest : public testing::Test {
 protected:
  PciTest() {
    RestartFirmware();
    AddDevice<Pci>(LoadPciFunctions(""));
    bridge_ = &**LocateProtocol<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL>();
  }

  // A bit that comes back set is either writable or fixed at one.
  UINT32 AfterWritingOnes(UINT64 address) {
    UINT32 value = UINT32_MAX;
    EXPECT_EQ(bridge_->Pci.Write(bridge_, EfiPciWidthUint32, address, 1, &value), EFI_SUCCESS);
    EXPECT_EQ(bridge_->Pci.Read(bridge_, EfiPciWidthUint32, address, 1, &value), EFI_SUCCESS);
    return value;
  }

  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* bridge_;
};

TEST_F(PciTest, OnlyWritableBitsChange) {
  EXPECT_EQ(AfterWritingOnes(EFI_PCI_ADDRESS(0, 3, 0, 0x00)), 0x0102'4F52u);
  // The address bits 0xFFFFFFC0 mean a size of 0x40, and the low 1 marks an IO BAR.
  EXPECT_EQ(AfterWritingOnes(EFI_PCI_ADDRESS(0, 3, 0, 0x10)), 0xFFFF'FFC1u);
  // A 64-bit BAR of 1 MiB. Its upper half, in the next register, is writable throughout.
  EXPECT_EQ(AfterWritingOnes(EFI_PCI_ADDRESS(0, 3, 0, 0x18)), 0xFFF0'000Cu);
  EXPECT_EQ(AfterWritingOnes(EFI_PCI_ADDRESS(0, 3, 0, 0x1C)), 0xFFFF'FFFFu);
  EXPECT_EQ(AfterWritingOnes(EFI_PCI_ADDRESS(0, 3, 0, 0x20)), 0u);
}

TEST_F(PciTest, TheProcessorSeesWhatTheBridgeWrote) {
  const UINT16 pattern = 0x1234;
  ASSERT_EQ(bridge_->Mem.Write(bridge_, EfiPciWidthFillUint16, kHighWindow.base, 3, &pattern), EFI_SUCCESS);
  EFI_CPU_IO2_PROTOCOL* cpu = &**LocateProtocol<EFI_CPU_IO2_PROTOCOL>();
  UINT64 value = 0;
  ASSERT_EQ(cpu->Mem.Read(cpu, EfiCpuIoWidthUint64, kHighWindow.base, 1, &value), EFI_SUCCESS);
  // Three fills cover six bytes; the top two were not written and read as 0.
  EXPECT_EQ(value, 0x1234'1234'1234u);
}

TEST_F(PciTest, RefusesWhatNothingDecodes) {
  UINT64 value = 0;
  // The end of this range lies past the 64-bit limit, and must not wrap around to a low address.
  EXPECT_EQ(bridge_->Mem.Read(bridge_, EfiPciWidthUint8, UINT64_MAX, 2, &value), EFI_INVALID_PARAMETER);
  EXPECT_EQ(bridge_->Io.Read(bridge_, EfiPciWidthUint8, 0xFFFF, 2, &value), EFI_INVALID_PARAMETER);
  EXPECT_EQ(bridge_->Pci.Read(bridge_, EfiPciWidthUint32, EFI_PCI_ADDRESS(0, 1, 0, 0xFFC), 2, &value),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(bridge_->Pci.Read(bridge_, EfiPciWidthUint32, 2, 1, &value), EFI_UNSUPPORTED);
}

TEST(PciDump, DamageIsRefused) {
  // In order: no function, a row before the first function, a bad digit, a byte past the end of
  // the space, and device 0x20, above the highest, 0x1F.
  for (const char* text : {"", "00: 01", "00:00.0 x\n00: 1g", "00:00.0 x\nfff: 01 02", "00:20.0 x\n00: 01"}) {
    EXPECT_FALSE(ParsePciDump(text)) << text;
  }
}

}  // namespace
}  // namespace board
