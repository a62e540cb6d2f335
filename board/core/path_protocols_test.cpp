/*
 * Calls the three device-path protocols as a firmware client would, finding them through gBS.
 * Paths are built from text, joined, split again and compared as text, and the `Path` wrappers
 * free each copy that the protocols return.
 */
#include "board/core/path_protocols.h"

#include <gtest/gtest.h>

#include "board/core/machine.h"
#include "board/core/unicode.h"
#include "lib/base/pool.h"
#include "lib/base/tables.h"
#include "tests/support/leaks.h"
#include "uefi/device_path.h"

namespace board {
namespace {

using Path = Owned<EFI_DEVICE_PATH_PROTOCOL>;

template <typename Protocol>
Protocol* Locate() {
  void* found = nullptr;
  gBS->LocateProtocol(&Protocol::kGuid, nullptr, &found);
  return static_cast<Protocol*>(found);
}

// "null" marks a conversion that failed, which keeps it apart from the empty text of an empty
// path.
std::string TextOf(const Path& path) {
  const Owned<CHAR16> text(Locate<EFI_DEVICE_PATH_TO_TEXT_PROTOCOL>()->ConvertDevicePathToText(path.Get(), 0, 0));
  return text ? ToUtf8(text.Get()) : "null";
}

TEST(PathProtocols, JoinAndSplitPaths) {
  RestartFirmware();
  AddDevice<PathProtocols>();
  // Created after the device, whose own allocations stay, and before the paths, so that it is
  // destroyed after they have been freed.
  const LeakCheck leak_check;
  const auto* utilities = Locate<EFI_DEVICE_PATH_UTILITIES_PROTOCOL>();
  const auto* parser = Locate<EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL>();
  const Path root(parser->ConvertTextToDevicePath(u"PciRoot(0x0)"));
  const Path node(parser->ConvertTextToDeviceNode(u"Pci(0x1,0x2)"));
  const Path device(utilities->AppendDeviceNode(root.Get(), node.Get()));
  // Two instances: the device's path and then the root alone.
  const Path both(utilities->AppendDevicePathInstance(device.Get(), root.Get()));
  EXPECT_TRUE(utilities->IsDevicePathMultiInstance(both.Get()));

  // Points into `both` and owns nothing. The second step leaves it null, so the third returns
  // null.
  const EFI_DEVICE_PATH_PROTOCOL* position = both.Get();
  UINTN size = 0;
  EXPECT_EQ(TextOf(Path(utilities->GetNextDevicePathInstance(&position, &size))), "PciRoot(0x0)/Pci(0x1,0x2)");
  EXPECT_EQ(size, utilities->GetDevicePathSize(device.Get()));
  EXPECT_EQ(TextOf(Path(utilities->GetNextDevicePathInstance(&position, &size))), "PciRoot(0x0)");
  EXPECT_EQ(utilities->GetNextDevicePathInstance(&position, &size), nullptr);

  EXPECT_EQ(TextOf(Path(utilities->AppendDevicePath(nullptr, root.Get()))), "PciRoot(0x0)");
  EXPECT_EQ(TextOf(Path(utilities->AppendDeviceNode(root.Get(), nullptr))), "PciRoot(0x0)");
  // Joining nothing to nothing succeeds with an empty path.
  EXPECT_EQ(TextOf(Path(utilities->AppendDevicePath(nullptr, nullptr))), "");
  EXPECT_EQ(TextOf(Path(parser->ConvertTextToDevicePath(nullptr))), "null");
}

}  // namespace
}  // namespace board
