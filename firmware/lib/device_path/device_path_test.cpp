#include "lib/device_path/device_path.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lib/base/tables.h"
#include "tests/support/hex.h"

namespace {

constexpr const char* kA = "0101060000 01";
constexpr const char* kB = "030F05 00AA";

DevicePathView ViewOf(const std::vector<UINT8>& bytes) { return *DevicePathView::Parse(bytes); }

std::vector<UINT8> Path(std::initializer_list<const char*> nodes) {
  std::string hex;
  for (const char* node : nodes) hex += node;
  return FromHex(hex + "7FFF0400");
}

TEST(DevicePathView, RefusesDamagedPathsWithoutReadingBeyondThem) {
  for (const char* hex : {"", "7FFF04", "7FFF0800 00000000", "01010000 7FFF0400", "01010300 7FFF0400", "010106000001",
                          "010106000001 7FFF04", "0101FFFF 7FFF0400", "7F010400"}) {
    EXPECT_EQ(DevicePathView::Parse(FromHex(hex)).Status(), EFI_INVALID_PARAMETER) << hex;
  }
  EXPECT_EQ(DevPathSize(nullptr), 0U);

  const auto followed = FromHex("010106000001 7FFF0400 EEEE");
  const DevicePathView path = ViewOf(followed);
  EXPECT_EQ(DevPathSize(path.raw()), 10U);
  EXPECT_TRUE(DevPathIsValid(path.raw(), 10));
  EXPECT_FALSE(DevPathIsValid(path.raw(), 9));
}

TEST(DevicePathView, GivesATypedNodeOnlyIfItIsWhole) {
  const auto bytes = Path({kB, "01010500 07", kA});
  const DevicePathView path = ViewOf(bytes);
  EXPECT_EQ(path.First().As<USB_CLASS_DEVICE_PATH>(), nullptr);
  EXPECT_EQ(path.Find(HARDWARE_DEVICE_PATH, HW_PCI_DP)->size(), 5U);
  EXPECT_EQ(path.Last().As<USB_DEVICE_PATH>(), nullptr);

  const DeviceNodeView pci = *path.Find<PCI_DEVICE_PATH>();
  EXPECT_EQ(pci.As<PCI_DEVICE_PATH>()->Device, 1);
  EXPECT_EQ(ToHex(path.From(pci).bytes()), ToHex(Path({kA})));
  EXPECT_TRUE(path.After(pci).empty());
  EXPECT_EQ(path.AfterPrefix(path.Before(pci)), path.From(pci));
  EXPECT_FALSE(path.StartsWith(path.From(pci)));
  EXPECT_FALSE(path.Before(pci).StartsWith(path));
  EXPECT_FALSE(path.Before(pci) == path);
}

TEST(DevicePathView, WalksInstancesOfAPathThatCannotBeWritten) {
  static constexpr UINT8 kBytes[] = {1, 2, 5, 0, 7, 0x7F, 1, 4, 0, 1, 2, 5, 0, 8, 0x7F, 1, 4, 0, 0x7F, 0xFF, 4, 0};
  const DevicePathView path = *DevicePathView::Parse(kBytes);
  std::vector<std::string> viewed;
  for (const DeviceNodes instance : path.Instances()) viewed.push_back(ToHex(instance.node_bytes()));
  EXPECT_THAT(viewed, testing::ElementsAre("0102050007", "0102050008", ""));

  std::vector<std::string> copied;
  std::optional<DevicePathView> cursor = path;
  while (const auto instance = DevPathNextInstance(cursor)) copied.push_back(ToHex(instance->bytes()));
  EXPECT_THAT(copied, testing::ElementsAre("01020500077FFF0400", "01020500087FFF0400", "7FFF0400"));

  EXPECT_TRUE(path.HasInstance(ViewOf(Path({"0102050008"}))));
  EXPECT_FALSE(path.HasInstance(ViewOf(Path({"0102050009"}))));
}

TEST(DevicePath, AppendsPathsNodesAndInstances) {
  const auto a = Path({kA});
  const auto b = Path({kB});
  const auto pci = MakeNode<PCI_DEVICE_PATH>();
  EXPECT_EQ(ToHex(DevPathAppend({}, {})->bytes()), "7FFF0400");
  EXPECT_EQ(ToHex(DevPathAppend(ViewOf(a), ViewOf(b))->bytes()), ToHex(Path({kA, kB})));
  EXPECT_EQ(ToHex(DevPathAppendNode(ViewOf(b), pci)->bytes()), ToHex(Path({kB, "010106000000"})));
  EXPECT_EQ(ToHex(DevPathAppendNode(ViewOf(a), *DeviceNodeView::Of(&kEndEntireNode))->bytes()), ToHex(a));
  EXPECT_EQ(ToHex(DevPathAppendInstance({}, ViewOf(b))->bytes()), ToHex(b));
  EXPECT_EQ(ToHex(DevPathAppendInstance(ViewOf(a), ViewOf(b))->bytes()), ToHex(Path({kA, "7F010400", kB})));
}

TEST(DevicePath, AppendsItselfAndSurvivesMoves) {
  DevicePath path = *DevPathDuplicate(ViewOf(Path({kA})));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(path.Append(path.View()));
  DevicePath moved = std::move(path);
  EXPECT_EQ(ToHex(moved.bytes()), ToHex(Path({kA, kA, kA, kA, kA, kA, kA, kA})));

  const Owned<EFI_DEVICE_PATH_PROTOCOL> released(*DevicePath().Release());
  EXPECT_EQ(DevPathSize(released.Get()), 4U);
}

TEST(DevicePath, NamesAFileBehindItsDevice) {
  static std::vector<UINT8> device = Path({kA});
  EFI_BOOT_SERVICES services = *gBS;
  services.HandleProtocol = [](EFI_HANDLE handle, const EFI_GUID*, void** interface) EFIAPI -> EFI_STATUS {
    *interface = device.data();
    return handle == &device ? EFI_SUCCESS : EFI_UNSUPPORTED;
  };
  auto* const original = std::exchange(gBS, &services);
  constexpr const char* kFile = "04040A00 5C006100 0000";
  EXPECT_EQ(ToHex(DevPathForFile(&device, u"\\a")->bytes()), ToHex(Path({kA, kFile})));
  EXPECT_EQ(ToHex(DevPathForFile(&services, u"\\a")->bytes()), ToHex(Path({kFile})));
  gBS = original;

  EXPECT_EQ(DevPathForFile(nullptr, std::u16string(32764, 'x'))->First().size(), 65534U);
  EXPECT_EQ(DevPathForFile(nullptr, std::u16string(32765, 'x')).Status(), EFI_INVALID_PARAMETER);
  EXPECT_EQ(DevNodeCreate(1, 1, 3).Status(), EFI_INVALID_PARAMETER);
}

}  // namespace
