#include "board/network/driver.h"

#include <algorithm>
#include <ranges>

#include "board/core/decline.h"
#include "board/core/handles.h"
#include "lib/base/scope.h"
#include "lib/base/text.h"

namespace board {
namespace {

constexpr UINT32 kDriverVersion = 0x0A;

}  // namespace

ServiceBinding::ServiceBinding(Site site, const EFI_GUID& binding_guid, const EFI_GUID& child_guid)
    : site_(site),
      binding_guid_(binding_guid),
      child_guid_(child_guid),
      binding_{{CallCreateChild, Member<&ServiceBinding::DestroyChild>::Call}, this} {}

Result<void> ServiceBinding::Publish(Parent parent) {
  parent_ = parent;
  installed_ = TRY(InstallProtocol(site_.controller, *binding_.get(), binding_guid_));
  return {};
}

// The latest child goes first, because its user may stand on that of an earlier one.
Result<void> ServiceBinding::Withdraw() {
  const auto records = records_;
  for (const auto& record : records | std::views::reverse) {
    if (HasChild(record->handle)) TRY(DestroyChild(record->handle));
  }
  return installed_.Uninstall();
}

std::shared_ptr<ServiceBinding::Record> ServiceBinding::Find(EFI_HANDLE handle) const {
  const auto found = std::ranges::find(records_, handle, [](const auto& record) { return record->handle; });
  return found == records_.end() ? nullptr : *found;
}

bool ServiceBinding::HasChild(EFI_HANDLE handle) const { return Find(handle) != nullptr; }

Result<void> ServiceBinding::Adopt(Record& record) {
  record.parenthood = TRY(ProtocolUse::Open(parent_.handle, *parent_.protocol, site_.agent, record.handle,
                                            EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER));
  return {};
}

// The child is charged to whoever asks for it, so that one left behind shows in what that image holds.
EFI_STATUS EFIAPI ServiceBinding::CallCreateChild(EFI_SERVICE_BINDING_PROTOCOL* self, EFI_HANDLE* handle) {
  const Account& caller = AccountAt(__builtin_return_address(0));
  return static_cast<Served<EFI_SERVICE_BINDING_PROTOCOL, ServiceBinding>*>(self)
      ->owner->CreateChild(handle, caller)
      .Status();
}

Result<void> ServiceBinding::CreateChild(EFI_HANDLE* handle, const Account& caller) {
  if (handle == nullptr) return Error(EFI_INVALID_PARAMETER);
  const RaisedTpl raised(TPL_CALLBACK);
  const auto record = std::make_shared<Record>(MakeChild());
  record->protocol = TRY(InstalledProtocol::Install(*handle, child_guid_, record->child->protocol()));
  record->handle = record->protocol.Handle();
  ChargeInterface(record->handle, child_guid_, caller);
  TRY(Adopt(*record));
  records_.push_back(record);
  *handle = record->handle;
  return {};
}

Result<void> ServiceBinding::DestroyChild(EFI_HANDLE handle) {
  if (handle == nullptr) return Error(EFI_INVALID_PARAMETER);
  const auto self = shared_from_this();
  const auto record = Find(handle);
  if (!record) return Error(EFI_UNSUPPORTED);
  // Uninstalling stops the driver that uses the child, which then comes here itself and will free its tokens.
  if (!record->is_leaving) {
    const ScopedValue leaving(record->is_leaving, true);
    record->parenthood.Close();
    if (const Result<void> gone = record->protocol.Uninstall(); !gone) {
      Ignore(Adopt(*record));
      return gone;
    }
    std::erase(records_, record);
  }
  const RaisedTpl raised(TPL_CALLBACK);
  record->child->Reset();
  return {};
}

Driver::Driver(const CHAR16* name)
    : name_(name),
      binding_{{.Supported = Member<&Driver::Supported>::Call,
                .Start = Member<&Driver::Start>::Call,
                .Stop = Member<&Driver::Stop>::Call,
                .Version = kDriverVersion,
                .ImageHandle = gImageHandle},
               this},
      names_{{.GetDriverName = Member<&Driver::GetDriverName>::Call, .SupportedLanguages = "en"}, this} {
  Decline(names_.GetControllerName);
  gBS->InstallMultipleProtocolInterfaces(&binding_.DriverBindingHandle, &EFI_DRIVER_BINDING_PROTOCOL_GUID,
                                         binding_.get(), &EFI_COMPONENT_NAME2_PROTOCOL_GUID, names_.get(), nullptr);
}

EFI_STATUS Driver::GetDriverName(const CHAR8* language, const CHAR16** name) {
  if (language == nullptr || name == nullptr) return EFI_INVALID_PARAMETER;
  if (ViewOf(language) != names_.SupportedLanguages) return EFI_UNSUPPORTED;
  *name = name_;
  return EFI_SUCCESS;
}

Result<void> LayerDriver::Supported(EFI_HANDLE controller, const EFI_DEVICE_PATH_PROTOCOL* /*remaining*/) {
  if (services_.contains(controller)) return Error(EFI_ALREADY_STARTED);
  return HasProtocol(controller, layer_.lower_binding) ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

Result<void> LayerDriver::Start(EFI_HANDLE controller, const EFI_DEVICE_PATH_PROTOCOL* remaining) {
  TRY(Supported(controller, remaining));
  const RaisedTpl raised(TPL_CALLBACK);
  const auto service = layer_.make({controller, agent()});
  TRY(service->Start());
  services_[controller] = service;
  return {};
}

Result<void> LayerDriver::Stop(EFI_HANDLE client, UINTN child_count, const EFI_HANDLE* children) {
  const auto found = services_.find(NetNicHandleOf(client, layer_.lower_protocol));
  if (found == services_.end()) return {};
  const auto [controller, service] = *found;
  for (EFI_HANDLE child : std::span(children, child_count)) {
    if (service->HasChild(child)) TRY(service->DestroyChild(child));
  }
  if (child_count != 0) return {};
  TRY(service->Withdraw());
  services_.erase(controller);
  return {};
}

}  // namespace board
