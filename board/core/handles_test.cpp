/*
 * Tests the handle services through gBS, as an image would call them: installing, locating,
 * opening and connecting. Small drivers write a letter to a shared log when they start and stop,
 * so a test can compare the order of events with a short string. The tests take the log after each
 * step, and many of them check that a refused call has changed nothing.
 */
#include "board/core/core_test.h"
#include "lib/base/pool.h"
#include "lib/device_path/text.h"
#include "uefi/driver_model.h"

namespace board {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr EFI_GUID kBus = "0a000000-0000-4000-8000-000000000001"_guid;
constexpr EFI_GUID kDisk = "0b000000-0000-4000-8000-000000000002"_guid;
constexpr EFI_GUID kFiles = "0c000000-0000-4000-8000-000000000003"_guid;

constexpr UINT32 kByDriver = EFI_OPEN_PROTOCOL_BY_DRIVER;
constexpr UINT32 kExclusive = EFI_OPEN_PROTOCOL_EXCLUSIVE;

// Gives just the status, as the tests don't use the interface pointer.
EFI_STATUS Open(EFI_HANDLE handle, const EFI_GUID& protocol, EFI_HANDLE agent, EFI_HANDLE controller, UINT32 how) {
  void* interface = nullptr;
  return gBS->OpenProtocol(handle, &protocol, &interface, agent, controller, how);
}

// A search that finds nothing gives an empty vector, since the count starts at 0.
std::vector<EFI_HANDLE> Locate(const EFI_GUID* protocol, EFI_LOCATE_SEARCH_TYPE type = ByProtocol,
                               void* key = nullptr) {
  Owned<EFI_HANDLE> handles;
  UINTN count = 0;
  gBS->LocateHandleBuffer(type, protocol, key, &count, handles.Out());
  return std::vector(handles.Get(), handles.Get() + count);
}

// Takes the protocol `needs`, and puts `gives` on two children or, if it is no bus driver, on the controller.
struct Driver : EFI_DRIVER_BINDING_PROTOCOL {
  Driver(std::string& shared_log, char letter, UINT32 version, const EFI_GUID& needed, const EFI_GUID& given, bool bus)
      : log(shared_log), name(letter), needs(needed), gives(given), is_bus(bus) {
    // These lambdas capture nothing, so they convert to plain function pointers. They get back to
    // the object through `self`.
    Supported = [](auto* self, EFI_HANDLE controller, auto*) EFIAPI { return Of(self).Test(controller); };
    Start = [](auto* self, EFI_HANDLE controller, auto*) EFIAPI { return Of(self).Take(controller); };
    Stop = [](auto* self, EFI_HANDLE controller, UINTN count, const EFI_HANDLE* children)
               EFIAPI { return Of(self).Leave(controller, {children, count}); };
    Version = version;
    DriverBindingHandle = nullptr;
    // Installs the object's own address, so a Driver must stay where it was built.
    gBS->InstallProtocolInterface(&DriverBindingHandle, &kGuid, {}, this);
    // The binding handle also stands in for an image handle. It exists only after the
    // installation, and it is the agent of each open below.
    ImageHandle = DriverBindingHandle;
  }

  // Valid because each table that reaches it is the base of a Driver.
  static Driver& Of(EFI_DRIVER_BINDING_PROTOCOL* self) { return *static_cast<Driver*>(self); }

  EFI_STATUS Test(EFI_HANDLE controller) {
    // Tries the very open that Take() needs. If this driver or another already has the protocol,
    // the error of OpenProtocol becomes the answer. The probe is closed again at once, so that
    // Take() can open it.
    TRY(Open(controller, needs, ImageHandle, controller, kByDriver));
    return gBS->CloseProtocol(controller, &needs, ImageHandle, controller);
  }

  EFI_STATUS Take(EFI_HANDLE controller) {
    // Logged before the open, so a start that fails shows up too.
    log += {'+', name};
    TRY(Open(controller, needs, ImageHandle, controller, kByDriver));
    // `controller` isn't null, so the protocol is added to the existing handle.
    if (!is_bus) return gBS->InstallProtocolInterface(&controller, &gives, {}, nullptr);
    // Two null handles: each installation below creates a child and fills in the copy in `child`.
    for (EFI_HANDLE child : {EFI_HANDLE{}, EFI_HANDLE{}}) {
      TRY(gBS->InstallProtocolInterface(&child, &gives, {}, nullptr));
      // Records the child as one of the controller's, which is how the services later find the
      // children to connect or to stop. The child needs its handle first, so this follows the
      // installation.
      TRY(Open(controller, needs, ImageHandle, child, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER));
    }
    return EFI_SUCCESS;
  }

  // A bus driver is stopped in two steps: first with its children, then with none to let go of the
  // controller.
  EFI_STATUS Leave(EFI_HANDLE controller, std::span<const EFI_HANDLE> children) {
    // Refuses before anything is logged or released, so the driver goes on as before.
    if (stubborn) return EFI_DEVICE_ERROR;
    for (EFI_HANDLE child : children) {
      // Closes first, because the child's handle may vanish with the protocol that is uninstalled
      // next.
      TRY(gBS->CloseProtocol(controller, &needs, ImageHandle, child));
      TRY(gBS->UninstallProtocolInterface(child, &gives, nullptr));
    }
    // The controller stays open after a call with children, and no '-' is logged yet.
    if (!children.empty()) return EFI_SUCCESS;
    log += {'-', name};
    if (!is_bus) TRY(gBS->UninstallProtocolInterface(controller, &gives, nullptr));
    return gBS->CloseProtocol(controller, &needs, ImageHandle, controller);
  }

  // Shared between drivers, so the log shows the order among them.
  std::string& log;
  char name;
  EFI_GUID needs;
  EFI_GUID gives;
  bool is_bus;
  bool stubborn = false;
};

class HandlesTest : public CoreTest {
 protected:
  // Empties the log as well, so each check sees just what happened since the last one.
  std::string TakeLog() { return std::exchange(log_, {}); }

  std::string log_;
};

TEST_F(HandlesTest, AHandleGoesWithItsLastInterfaceAndNeverComesBack) {
  int interface = 0;
  EFI_HANDLE first = Install(kBus, &interface), second = Install(kBus);
  // An open that merely gets the protocol doesn't stand in the way of the uninstallation below.
  EXPECT_EQ(Open(first, kBus, second, nullptr, EFI_OPEN_PROTOCOL_GET_PROTOCOL), EFI_SUCCESS);
  // The pointer has to match the installed one, and null doesn't match &interface.
  EXPECT_EQ(gBS->UninstallProtocolInterface(first, &kBus, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(gBS->UninstallProtocolInterface(first, &kBus, &interface), EFI_SUCCESS);
  EFI_HANDLE third = Install(kBus);
  // The order is that of creation, and the handle that went isn't among them.
  EXPECT_THAT(Locate(&kBus), ElementsAre(second, third));
  EXPECT_THAT(Locate(nullptr, AllHandles), ElementsAre(gImageHandle, second, third));

  EFI_GUID** protocols = nullptr;
  UINTN count = 0;
  // A query about a dead handle fails without a misuse report, while an attempt to install on one
  // is reported.
  EXPECT_EQ(gBS->ProtocolsPerHandle(first, &protocols, &count), EFI_INVALID_PARAMETER);
  EXPECT_THAT(TakeMisuseReports(), IsEmpty());
  EXPECT_EQ(gBS->InstallProtocolInterface(&first, &kDisk, {}, nullptr), EFI_INVALID_PARAMETER);
  ExpectMisuse("not a handle");
}

TEST_F(HandlesTest, SeveralInterfacesComeAndGoTogetherOrNotAtAll) {
  EFI_HANDLE handle = nullptr;
  // The second kBus can't go on a handle that has one, so the first is taken back and `handle`
  // stays null.
  EXPECT_EQ(gBS->InstallMultipleProtocolInterfaces(&handle, &kBus, nullptr, &kBus, nullptr, nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(handle, nullptr);
  EXPECT_THAT(Locate(&kBus), IsEmpty());

  void* key = nullptr;
  // Logs how many handles have kDisk at the moment of the notification.
  const auto hear = [&](EFI_EVENT) { log_ += std::to_string(Locate(&kDisk).size()); };
  gBS->RegisterProtocolNotify(&kBus, NewEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, hear), &key);
  EXPECT_EQ(gBS->InstallMultipleProtocolInterfaces(&handle, &kBus, nullptr, &kDisk, nullptr, nullptr), EFI_SUCCESS);
  // The event is for kBus, which is installed first, yet its function already sees kDisk. So
  // notifications wait until the whole group is in place.
  EXPECT_EQ(TakeLog(), "1");

  // kFiles isn't on the handle, so the call fails and kBus has to be there afterwards.
  EXPECT_EQ(gBS->UninstallMultipleProtocolInterfaces(handle, &kBus, nullptr, &kFiles, nullptr, nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_THAT(Locate(&kBus), ElementsAre(handle));
  EXPECT_EQ(gBS->UninstallMultipleProtocolInterfaces(handle, &kBus, nullptr, &kDisk, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_THAT(Locate(&kDisk), IsEmpty());
}

TEST_F(HandlesTest, ARegistrationShowsEachInstallationOnceUntilItsEventCloses) {
  EFI_HANDLE old = Install(kBus);
  EFI_EVENT event = NewEvent(0);
  void* key = nullptr;
  gBS->RegisterProtocolNotify(&kBus, event, &key);
  // An interface that was there before the registration doesn't signal the event, although the
  // first search below does return it.
  EXPECT_EQ(gBS->CheckEvent(event), EFI_NOT_READY);
  EFI_HANDLE added = Install(kBus);
  EXPECT_EQ(gBS->CheckEvent(event), EFI_SUCCESS);

  UINTN size = 0;
  // A buffer that is too small must not use up the result: the next search still gives `old`.
  EXPECT_EQ(gBS->LocateHandle(ByRegisterNotify, nullptr, key, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_THAT(Locate(nullptr, ByRegisterNotify, key), ElementsAre(old));
  // Each search moves on by one handle until nothing is left.
  EXPECT_THAT(Locate(nullptr, ByRegisterNotify, key), ElementsAre(added));
  EXPECT_THAT(Locate(nullptr, ByRegisterNotify, key), IsEmpty());
  // A reinstallation counts as a new installation, so `old` comes up a second time.
  gBS->ReinstallProtocolInterface(old, &kBus, nullptr, this);
  EXPECT_THAT(Locate(nullptr, ByRegisterNotify, key), ElementsAre(old));

  gBS->CloseEvent(event);
  Install(kBus);
  EXPECT_THAT(Locate(nullptr, ByRegisterNotify, key), IsEmpty());
}

TEST_F(HandlesTest, OpensConflictAsTheStandardSays) {
  constexpr UINT32 kGet = EFI_OPEN_PROTOCOL_GET_PROTOCOL;
  // Each row holds two opens and the status expected for the second, from the same agent and from
  // another. In the last row the second open is invalid because the controller is the handle
  // itself, which can't be its own child.
  const struct {
    UINT32 first, second;
    EFI_STATUS same_agent, other_agent;
  } cases[] = {
      {kGet, kExclusive, EFI_SUCCESS, EFI_SUCCESS},
      {kExclusive, kGet, EFI_SUCCESS, EFI_SUCCESS},
      {kByDriver, kByDriver, EFI_ALREADY_STARTED, EFI_ACCESS_DENIED},
      {kByDriver | kExclusive, kByDriver | kExclusive, EFI_ALREADY_STARTED, EFI_ACCESS_DENIED},
      {kExclusive, kByDriver, EFI_ACCESS_DENIED, EFI_ACCESS_DENIED},
      {kExclusive, kExclusive, EFI_ACCESS_DENIED, EFI_ACCESS_DENIED},
      {kGet, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER, EFI_INVALID_PARAMETER, EFI_INVALID_PARAMETER},
  };
  EFI_HANDLE agent = Install(kFiles);
  for (const auto& [first, second, same_agent, other_agent] : cases) {
    for (EFI_HANDLE next : {agent, gImageHandle}) {
      // A fresh handle for each attempt, so opens from earlier cases can't conflict.
      EFI_HANDLE handle = Install(kBus);
      ASSERT_EQ(Open(handle, kBus, agent, handle, first), EFI_SUCCESS);
      EXPECT_EQ(Open(handle, kBus, next, handle, second), next == agent ? same_agent : other_agent)
          << first << ", " << second;
    }
  }
}

TEST_F(HandlesTest, RepeatedOpensAreCountedAndCloseTogether) {
  EFI_HANDLE handle = Install(kBus);
  for (const UINT32 how : {2u, 2u, EFI_OPEN_PROTOCOL_TEST_PROTOCOL}) Open(handle, kBus, gImageHandle, nullptr, how);
  Owned<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY> entries;
  UINTN count = 0;
  gBS->OpenProtocolInformation(handle, &kBus, entries.Out(), &count);
  // The two equal opens share one entry with a count of 2, and the open that only tests for the
  // protocol leaves none.
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(entries->OpenCount, 2u);
  // One close removes the entry whatever its count, so the second close finds nothing.
  EXPECT_EQ(gBS->CloseProtocol(handle, &kBus, gImageHandle, nullptr), EFI_SUCCESS);
  EXPECT_EQ(gBS->CloseProtocol(handle, &kBus, gImageHandle, nullptr), EFI_NOT_FOUND);
}

TEST_F(HandlesTest, LocateDevicePathFindsTheLongestPrefixThatHasTheProtocol) {
  const DevicePath root = *DevPathParseText(u"PciRoot(0)"), card = *DevPathParseText(u"PciRoot(0)/Pci(1,0)");
  const DevicePath wanted = *DevPathParseText(u"PciRoot(0)/Pci(1,0)/Pci(2,0)"),
                   other = *DevPathParseText(u"PciRoot(1)");
  // The root has both a device path and kBus, while the card has just a device path.
  EFI_HANDLE root_handle = Install(kBus, nullptr, Install(EFI_DEVICE_PATH_PROTOCOL_GUID, root.raw()));
  EFI_HANDLE card_handle = Install(EFI_DEVICE_PATH_PROTOCOL_GUID, card.raw());

  const auto locate = [](const EFI_GUID& protocol, const DevicePath& path) {
    const EFI_DEVICE_PATH_PROTOCOL* rest = path.raw();
    EFI_HANDLE found = nullptr;
    gBS->LocateDevicePath(&protocol, &rest, &found);
    // Gives the handle and the number of bytes matched: the size of the whole path less that of
    // the rest.
    return std::pair(found, path.size() - DevPathSize(rest));
  };
  EXPECT_EQ(locate(EFI_DEVICE_PATH_PROTOCOL_GUID, wanted), std::pair(card_handle, card.node_bytes().size()));
  // The card is the longer prefix but lacks kBus, so the search falls back to the root.
  EXPECT_EQ(locate(kBus, wanted), std::pair(root_handle, root.node_bytes().size()));
  // Without a match the path pointer stays put, so 0 bytes count as matched.
  EXPECT_EQ(locate(kBus, other), std::pair(EFI_HANDLE{}, size_t{0}));

  EFI_HANDLE twin = nullptr;
  // Two handles may not have the same device path.
  EXPECT_EQ(gBS->InstallMultipleProtocolInterfaces(&twin, &EFI_DEVICE_PATH_PROTOCOL_GUID, card.raw(), nullptr),
            EFI_ALREADY_STARTED);
}

TEST_F(HandlesTest, ATreeOfDriversIsConnectedAndTakenDownChildByChild) {
  Driver files(log_, 'f', 1, kDisk, kFiles, false), bus(log_, 'b', 1, kBus, kDisk, true);
  EFI_HANDLE controller = Install(kBus);
  // Without recursion the children exist but no driver is started on them.
  EXPECT_EQ(gBS->ConnectController(controller, nullptr, nullptr, false), EFI_SUCCESS);
  EXPECT_EQ(TakeLog(), "+b");
  // The bus driver already has the controller, so nothing new starts there and the status is
  // EFI_NOT_FOUND. The recursion still reaches both children.
  EXPECT_EQ(gBS->ConnectController(controller, nullptr, nullptr, true), EFI_NOT_FOUND);
  EXPECT_EQ(TakeLog(), "+f+f");
  // A remaining path that is just an end node succeeds and starts nothing, as the next look at the
  // log confirms.
  EXPECT_EQ(gBS->ConnectController(controller, nullptr, &kEndEntireNode, false), EFI_SUCCESS);

  const std::vector<EFI_HANDLE> children = Locate(&kDisk);
  // Neither this nor the next call has anything to stop: `files` doesn't manage the controller,
  // and gImageHandle isn't a child of it. Both still succeed.
  EXPECT_EQ(gBS->DisconnectController(controller, files.ImageHandle, nullptr), EFI_SUCCESS);
  EXPECT_EQ(gBS->DisconnectController(controller, nullptr, gImageHandle), EFI_SUCCESS);
  // Takes down one child with the driver on it. The bus driver keeps the controller for the other
  // child.
  EXPECT_EQ(gBS->DisconnectController(controller, nullptr, children[0]), EFI_SUCCESS);
  EXPECT_EQ(TakeLog(), "-f");
  // With its last child gone, the bus driver is stopped as well.
  EXPECT_EQ(gBS->DisconnectController(controller, nullptr, children[1]), EFI_SUCCESS);
  EXPECT_EQ(TakeLog(), "-f-b");
}

TEST_F(HandlesTest, TheCallersChoiceBeatsTheHigherVersion) {
  Driver old(log_, 'o', 1, kDisk, kFiles, false), recent(log_, 'r', 2, kDisk, kFiles, false);
  // A null handle ends the list.
  const EFI_HANDLE preferred[] = {old.ImageHandle, nullptr};
  gBS->ConnectController(Install(kDisk), nullptr, nullptr, false);
  gBS->ConnectController(Install(kDisk), preferred, nullptr, false);
  // The driver tried first takes kDisk by driver, so the other one's test fails and a single
  // letter is logged per handle.
  EXPECT_EQ(TakeLog(), "+r+o");
}

TEST_F(HandlesTest, ADriverMakesWayUnlessItRefusesToStop) {
  Driver files(log_, 'f', 1, kDisk, kFiles, false);
  EFI_HANDLE disk = Install(kDisk);
  gBS->ConnectController(disk, nullptr, nullptr, false);
  // The driver is stopped, the interface replaced, and the controller connected again.
  EXPECT_EQ(gBS->ReinstallProtocolInterface(disk, &kDisk, nullptr, this), EFI_SUCCESS);
  EXPECT_EQ(TakeLog(), "+f-f+f");

  files.stubborn = true;
  // The refusal reaches the caller as it is here, while the two calls that need the driver out of
  // the way turn it into EFI_ACCESS_DENIED.
  EXPECT_EQ(gBS->DisconnectController(disk, nullptr, nullptr), EFI_DEVICE_ERROR);
  EXPECT_EQ(gBS->UninstallProtocolInterface(disk, &kDisk, this), EFI_ACCESS_DENIED);
  EXPECT_EQ(Open(disk, kDisk, gImageHandle, nullptr, kExclusive), EFI_ACCESS_DENIED);
  files.stubborn = false;
  EXPECT_EQ(Open(disk, kDisk, gImageHandle, nullptr, kExclusive), EFI_SUCCESS);
  // One stop, from the exclusive open that succeeded. The driver isn't started again after it.
  EXPECT_EQ(TakeLog(), "-f");
}

}  // namespace
}  // namespace board
