#include "lib/net/service.h"

#include "uefi/driver_model.h"

namespace {

// Open for one call only, so that an image which has made and destroyed its children holds nothing on the controller.
// No image opens a binding in any other way, so the closing takes nothing else with it.
Result<Opened<EFI_SERVICE_BINDING_PROTOCOL>> OpenBinding(EFI_HANDLE controller, EFI_HANDLE image,
                                                         const EFI_GUID& guid) {
  return OpenProtocol<EFI_SERVICE_BINDING_PROTOCOL>(controller, image, controller, EFI_OPEN_PROTOCOL_GET_PROTOCOL,
                                                    guid);
}

bool IsByDriver(const EFI_OPEN_PROTOCOL_INFORMATION_ENTRY& entry) {
  return (entry.Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) != 0;
}

// Whether `driver` has a protocol of `handle` open by driver. A handle that has gone holds nothing.
Result<bool> HoldsByDriver(EFI_HANDLE handle, EFI_HANDLE driver) {
  const Result<Vector<const EFI_GUID*>> guids = ProtocolsOn(handle);
  if (!guids) return false;
  for (const EFI_GUID* guid : *guids) {
    const auto openers = TRY(OpenersOf(handle, *guid));
    if (openers.FindIf([driver](const auto& entry) { return entry.AgentHandle == driver && IsByDriver(entry); })) {
      return true;
    }
  }
  return false;
}

Result<bool> ManagesAnyController(EFI_HANDLE driver) {
  const Vector<EFI_HANDLE> handles = TRY(EveryHandle());
  for (EFI_HANDLE handle : handles) {
    if (TRY(HoldsByDriver(handle, driver))) return true;
  }
  return false;
}

// Asks the firmware only about the controllers that the driver holds: some firmware refuses, or hands the driver's
// Stop, a controller that the driver has nothing to do with. A refusal for one that it holds ends the unload.
Result<void> DisconnectEverywhere(EFI_HANDLE driver) {
  const Vector<EFI_HANDLE> handles = TRY(EveryHandle());
  for (EFI_HANDLE handle : handles) {
    // Each controller is asked about afresh, since an earlier one may have taken it with its children.
    if (TRY(HoldsByDriver(handle, driver))) TRY(gBS->DisconnectController(handle, driver, nullptr));
  }
  if (TRY(ManagesAnyController(driver))) return Error(EFI_ACCESS_DENIED);
  return {};
}

Result<void> UninstallBinding(EFI_HANDLE handle) {
  // The binding goes last, since the handle may go with it.
  for (const EFI_GUID* guid :
       {&EFI_COMPONENT_NAME_PROTOCOL_GUID, &EFI_COMPONENT_NAME2_PROTOCOL_GUID, &EFI_DRIVER_BINDING_PROTOCOL_GUID}) {
    if (void* interface = FindProtocol<void>(handle, *guid))
      TRY(gBS->UninstallProtocolInterface(handle, guid, interface));
  }
  return {};
}

}  // namespace

Result<void> ServiceChild::Destroy() {
  const Child child = std::exchange(child_, {});
  if (child.handle == nullptr) return {};
  return NetServiceChildDestroy(child.controller, child.image, *child.binding, child.handle);
}

Result<ServiceChild> NetServiceChildCreate(EFI_HANDLE controller, EFI_HANDLE image, const EFI_GUID& binding) {
  const auto service = TRY(OpenBinding(controller, image, binding));
  EFI_HANDLE child = nullptr;
  TRY(service->CreateChild(service.Get(), &child));
  return ServiceChild(controller, image, binding, child);
}

Result<void> NetServiceChildDestroy(EFI_HANDLE controller, EFI_HANDLE image, const EFI_GUID& binding,
                                    EFI_HANDLE child) {
  const auto service = TRY(OpenBinding(controller, image, binding));
  return service->DestroyChild(service.Get(), child);
}

EFI_HANDLE NetNicHandleOf(EFI_HANDLE child, const EFI_GUID& protocol) {
  const auto openers = OpenersOf(child, protocol).ValueOr({});
  const EFI_OPEN_PROTOCOL_INFORMATION_ENTRY* driver = openers.FindIf(IsByDriver);
  return driver != nullptr ? driver->ControllerHandle : nullptr;
}

bool NetHandleInList(EFI_HANDLE handle, std::span<const EFI_HANDLE> handles) {
  for (EFI_HANDLE listed : handles) {
    if (listed == handle) return true;
  }
  return false;
}

Result<void> NetDriverUnloadDefault(EFI_HANDLE image) {
  Vector<EFI_HANDLE> drivers = TRY(HandlesWith(EFI_DRIVER_BINDING_PROTOCOL_GUID));
  drivers.EraseIf([image](EFI_HANDLE handle) {
    const auto* binding = FindProtocol<EFI_DRIVER_BINDING_PROTOCOL>(handle);
    return binding == nullptr || binding->ImageHandle != image;
  });
  for (EFI_HANDLE driver : drivers) TRY(DisconnectEverywhere(driver));
  for (EFI_HANDLE driver : drivers) TRY(UninstallBinding(driver));
  return {};
}
