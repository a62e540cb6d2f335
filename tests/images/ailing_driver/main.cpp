// A driver with three controllers that all need repair. That heals the first, does nothing for the second, and leaves
// the third in need of a reset.

#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "uefi/driver_model.h"

namespace {

// The interface under this GUID is the Controller itself, so looking up a handle gives the state
// behind it.
constexpr EFI_GUID kControllerGuid = "7b1f5c62-93d4-4e08-b6a1-0c52e8d7394f"_guid;

struct Controller {
  const CHAR16* name;
  EFI_DRIVER_HEALTH_STATUS after_repair;
  // The table below sets only the first two members, so each controller starts out in need of
  // repair.
  EFI_DRIVER_HEALTH_STATUS status = EfiDriverHealthStatusRepairRequired;
};

constinit Controller gControllers[] = {{u"Mild", EfiDriverHealthStatusHealthy},
                                       {u"Chronic", EfiDriverHealthStatusRepairRequired},
                                       {u"Grave", EfiDriverHealthStatusRebootRequired}};

// Children are refused. A handle without a Controller gives the error of the look-up, which the
// callers pass on through TRY.
Result<Controller*> ControllerOf(EFI_HANDLE handle, EFI_HANDLE child) {
  if (child != nullptr) return Error(EFI_UNSUPPORTED);
  return HandleProtocol<Controller>(handle, kControllerGuid);
}

// A null controller asks about the driver as a whole, which reports failure without a look-up.
// Messages and form are left unwritten.
EFI_STATUS EFIAPI GetHealthStatus(EFI_DRIVER_HEALTH_PROTOCOL* /*self*/, EFI_HANDLE controller, EFI_HANDLE child,
                                  EFI_DRIVER_HEALTH_STATUS* status, EFI_DRIVER_HEALTH_HII_MESSAGE** /*messages*/,
                                  EFI_HII_HANDLE* /*form*/) {
  *status = controller == nullptr ? EfiDriverHealthStatusFailed : TRY(ControllerOf(controller, child))->status;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Repair(EFI_DRIVER_HEALTH_PROTOCOL* /*self*/, EFI_HANDLE handle, EFI_HANDLE child,
                         EFI_DRIVER_HEALTH_REPAIR_NOTIFY notify) {
  Controller* controller = TRY(ControllerOf(handle, child));
  // The status changes before notify is called, so it holds even if notify returns an error.
  // Grave, for example, goes from RepairRequired to RebootRequired, and a further repair leaves it
  // there.
  controller->status = controller->after_repair;
  // Reports progress once, as 1 out of 2, and what notify returns becomes the result of the
  // repair.
  return notify(1, 2);
}

EFI_STATUS EFIAPI GetDriverName(EFI_COMPONENT_NAME2_PROTOCOL* /*self*/, const CHAR8* /*language*/,
                                const CHAR16** name) {
  *name = u"Ailing";
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetControllerName(EFI_COMPONENT_NAME2_PROTOCOL* /*self*/, EFI_HANDLE controller, EFI_HANDLE child,
                                    const CHAR8* /*language*/, const CHAR16** name) {
  *name = TRY(ControllerOf(controller, child))->name;
  return EFI_SUCCESS;
}

constinit EFI_DRIVER_HEALTH_PROTOCOL gHealth = {GetHealthStatus, Repair};
constinit EFI_COMPONENT_NAME2_PROTOCOL gNames = {GetDriverName, GetControllerName, "en-US"};

// The null handle gives each controller a new handle of its own, while the driver's two protocols
// go on the image's handle. Release gives up ownership, so they all stay installed after Start
// returns; the interfaces are static objects for that reason.
Result<void> Start() {
  for (Controller& controller : gControllers) TRY(InstallProtocol(nullptr, controller, kControllerGuid)).Release();
  TRY(InstallProtocol(gImageHandle, gHealth)).Release();
  TRY(InstallProtocol(gImageHandle, gNames)).Release();
  return {};
}

}  // namespace

constinit const ImageDefinition gImage = {.entry = Start};
