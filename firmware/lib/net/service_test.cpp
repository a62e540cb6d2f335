#include "lib/net/service.h"

#include <gtest/gtest.h>

#include "lib/base/scope.h"
#include "lib/net/dpc.h"
#include "lib/net/interface.h"
#include "lib/services/driver_model.h"
#include "tests/support/firmware.h"
#include "uefi/managed_network.h"

namespace {

using Mnp = EFI_MANAGED_NETWORK_PROTOCOL;

constinit Mnp gMnp = {.GetModeData = [](Mnp*, EFI_MANAGED_NETWORK_CONFIG_DATA*, EFI_SIMPLE_NETWORK_MODE* mode)
                                         EFIAPI -> EFI_STATUS {
  *mode = {.HwAddressSize = 2, .CurrentAddress = {{0x0A, 0xB0, 0xFF}}};
  return EFI_NOT_STARTED;
}};

constinit EFI_SERVICE_BINDING_PROTOCOL gMnpService = {
    .CreateChild = [](EFI_SERVICE_BINDING_PROTOCOL*, EFI_HANDLE* child) EFIAPI -> EFI_STATUS {
      return gBS->InstallProtocolInterface(child, &Mnp::kGuid, EFI_NATIVE_INTERFACE, &gMnp);
    },
    .DestroyChild = [](EFI_SERVICE_BINDING_PROTOCOL*, EFI_HANDLE child) EFIAPI -> EFI_STATUS {
      EXPECT_EQ(NetNicHandleOf(child, Mnp::kGuid), nullptr) << "still open";
      return gBS->UninstallProtocolInterface(child, &Mnp::kGuid, &gMnp);
    },
};

size_t ChildCount() { return HandlesWith(Mnp::kGuid)->size(); }

// Holds a child of the one interface, as a network driver does.
struct Driver {
  static Driver& Of(EFI_DRIVER_BINDING_PROTOCOL* self) { return *reinterpret_cast<Driver*>(self); }

  EFI_DRIVER_BINDING_PROTOCOL binding = {
      .Stop = [](EFI_DRIVER_BINDING_PROTOCOL* self, EFI_HANDLE, UINTN, const EFI_HANDLE*) EFIAPI {
        return Of(self).refusal != EFI_SUCCESS ? Of(self).refusal : Of(self).child.Close().Status();
      }};
  Service<Mnp> child;
  EFI_STATUS refusal = EFI_SUCCESS;
};

class ServiceTest : public testing::Test {
 protected:
  ServiceTest() {
    RestartFirmware();
    nic = InstallProtocol(nullptr, gMnpService, Mnp::kServiceBindingGuid)->Release();
  }

  EFI_HANDLE nic;
};

TEST_F(ServiceTest, AChildLivesAsLongAsItsOwner) {
  EXPECT_EQ(Service<Mnp>::Open(gImageHandle).Status(), EFI_UNSUPPORTED);
  {
    Service<Mnp> service = *Service<Mnp>::Open(nic, EFI_OPEN_PROTOCOL_BY_DRIVER);
    EXPECT_EQ(service.Get(), &gMnp);
    EXPECT_EQ(NetNicHandleOf(service.Handle(), Mnp::kGuid), nic);
    service = *Service<Mnp>::Open(nic);
    EXPECT_EQ(NetNicHandleOf(service.Handle(), Mnp::kGuid), nullptr);
    EXPECT_EQ(ChildCount(), 1U);
  }
  EXPECT_EQ(ChildCount(), 0U);
}

TEST_F(ServiceTest, WithoutACardTheAddressComesFromAPassingChild) {
  EXPECT_EQ(*NetMacStringOf(nic), u"0AB0");
  EXPECT_EQ(ChildCount(), 0U);
  EXPECT_EQ(NetMacStringOf(gImageHandle).Status(), EFI_UNSUPPORTED);
}

TEST_F(ServiceTest, UnloadsADriverOnlyOnceItHasLetGo) {
  Driver driver;
  Driver stranger;
  EFI_COMPONENT_NAME2_PROTOCOL name = {};
  ASSERT_TRUE(InstallDriverBindingWithNames(gImageHandle, driver.binding, gImageHandle));
  ASSERT_TRUE(InstallDriverBindingWithNames(nic, stranger.binding, nullptr));
  InstallProtocol(gImageHandle, name)->Release();
  driver.child = *Service<Mnp>::Open(nic, EFI_OPEN_PROTOCOL_BY_DRIVER);

  for (const EFI_STATUS refusal : {EFI_DEVICE_ERROR, EFI_NOT_FOUND}) {
    driver.refusal = refusal;
    EXPECT_FALSE(NetDriverUnloadDefault(gImageHandle));
    EXPECT_TRUE(HasProtocol(gImageHandle, EFI_DRIVER_BINDING_PROTOCOL_GUID));
  }

  driver.refusal = EFI_SUCCESS;
  EXPECT_EQ(NetDriverUnloadDefault(gImageHandle).Status(), EFI_SUCCESS);
  EXPECT_EQ(ChildCount(), 0U);
  EXPECT_FALSE(HasProtocol(gImageHandle, EFI_DRIVER_BINDING_PROTOCOL_GUID));
  EXPECT_FALSE(HasProtocol(gImageHandle, EFI_COMPONENT_NAME2_PROTOCOL_GUID));
  EXPECT_TRUE(HasProtocol(stranger.binding.DriverBindingHandle, EFI_DRIVER_BINDING_PROTOCOL_GUID));
}

TEST_F(ServiceTest, UnloadsWhereTheFirmwareRefusesControllersThatTheDriverDoesNotHold) {
  static EFI_HANDLE held = nullptr;
  static decltype(gBS->DisconnectController) served = nullptr;
  served = gBS->DisconnectController;
  const ScopeGuard restore([] { gBS->DisconnectController = served; });
  gBS->DisconnectController = [](EFI_HANDLE controller, EFI_HANDLE driver, EFI_HANDLE child) EFIAPI {
    return controller == held ? served(controller, driver, child) : EFI_UNSUPPORTED;
  };
  Driver driver;
  ASSERT_TRUE(InstallDriverBindingWithNames(gImageHandle, driver.binding, gImageHandle));
  driver.child = *Service<Mnp>::Open(nic, EFI_OPEN_PROTOCOL_BY_DRIVER);
  held = driver.child.Handle();

  driver.refusal = EFI_DEVICE_ERROR;
  EXPECT_EQ(NetDriverUnloadDefault(gImageHandle).Status(), EFI_DEVICE_ERROR);
  driver.refusal = EFI_SUCCESS;
  EXPECT_EQ(NetDriverUnloadDefault(gImageHandle).Status(), EFI_SUCCESS);
  EXPECT_EQ(ChildCount(), 0U);
  EXPECT_FALSE(HasProtocol(gImageHandle, EFI_DRIVER_BINDING_PROTOCOL_GUID));
}

TEST_F(ServiceTest, DefersAMemberFunction) {
  static DPC_PROCEDURE queued = nullptr;
  static void* queued_context = nullptr;
  static DPC_QUEUE_PROTOCOL queue = {
      .QueueDpc = [](DPC_QUEUE_PROTOCOL*, EFI_TPL, DPC_PROCEDURE procedure, void* context) EFIAPI -> EFI_STATUS {
        queued = procedure;
        queued_context = context;
        return EFI_SUCCESS;
      },
      .DispatchDpc = [](DPC_QUEUE_PROTOCOL*) EFIAPI -> EFI_STATUS {
        queued(queued_context);
        return EFI_SUCCESS;
      },
  };
  struct Counter {
    void Count() { ++calls; }
    int calls = 0;
  } counter;

  EXPECT_EQ(DpcAccessConstructor().Status(), EFI_NOT_FOUND);
  InstallProtocol(nic, queue)->Release();
  ASSERT_TRUE(DpcAccessConstructor());
  ASSERT_TRUE(DpcLibQueue<&Counter::Count>(TPL_CALLBACK, counter));
  ASSERT_TRUE(DpcLibDispatch());
  EXPECT_EQ(counter.calls, 1);
}

TEST(HandleList, FindsAHandleAmongTheChildrenGiven) {
  int a = 0, b = 0, c = 0;
  const EFI_HANDLE children[] = {&a, &b};
  EXPECT_TRUE(NetHandleInList(&b, children));
  EXPECT_FALSE(NetHandleInList(&c, children));
  EXPECT_FALSE(NetHandleInList(&a, {}));
}

}  // namespace
