#include "netquad/child/service_binding.h"

#include "netquad/child/children.h"

namespace netquad {
namespace {

using Child = Ip4ChildInstance;

Result<void> OpenParent(Child& child, EFI_HANDLE handle) {
  child.MnpUse = TRY(child.Host.Link().OpenMnp(handle));
  return {};
}

// A null handle makes a new one.
Result<void> Publish(Child& child, EFI_HANDLE handle) {
  InstalledProtocol protocol = TRY(InstallProtocol(handle, child.Ip4Proto));
  TRY(OpenParent(child, protocol.Handle()));
  child.Handle = protocol.Release();
  return {};
}

// The drivers that use the child may refuse to stop, and must then find it as it was.
Result<void> StopUsers(const Child& child) {
  // Without memory for the list, they are stopped when the protocol is uninstalled.
  const auto users = OpenersOf(child.Handle, EFI_IP4_PROTOCOL_GUID).ValueOr({});
  for (const EFI_OPEN_PROTOCOL_INFORMATION_ENTRY& user : users) {
    if ((user.Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) == 0) continue;
    if (EFI_ERROR(gBS->DisconnectController(child.Handle, user.AgentHandle, nullptr))) return Error(EFI_ACCESS_DENIED);
  }
  return {};
}

Result<void> Withdraw(Child& child) {
  child.MnpUse.Close();
  const Result<void> uninstalled =
      gBS->UninstallProtocolInterface(child.Handle, &EFI_IP4_PROTOCOL_GUID, &child.Ip4Proto);
  if (!uninstalled) Ignore(OpenParent(child, child.Handle));
  return uninstalled;
}

// The handle goes with the protocol, so the child is reset before that, while a failure can still leave it in place.
Result<void> Destroy(Child& child) {
  TRY(StopUsers(child));
  const Result<void> reset = Ip4ChildReset(child);
  child.Host.UpdatePromiscuous();
  TRY(reset.Status());
  return Withdraw(child);
}

}  // namespace

EFI_STATUS EFIAPI Ip4SbCreateChild(EFI_SERVICE_BINDING_PROTOCOL* self, EFI_HANDLE* handle) {
  if (self == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  const DriverCall call;
  Ip4Children& children = Ip4Children::From(*self);
  Shared<Child> child = TRY(Shared<Child>::Make(children.host_));
  TRY(children.list_.Reserve(children.list_.size() + 1));
  TRY(Publish(*child, *handle));
  *handle = child->Handle;
  return children.list_.Append(std::move(child)).Status();
}

EFI_STATUS EFIAPI Ip4SbDestroyChild(EFI_SERVICE_BINDING_PROTOCOL* self, EFI_HANDLE handle) {
  if (self == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  const DriverCall call;
  const auto* protocol = FindProtocol<EFI_IP4_PROTOCOL>(handle);
  if (protocol == nullptr) return EFI_UNSUPPORTED;
  const Shared<Child> child = Shared<Child>::Of(Child::From(*protocol));
  Ip4Children& children = Ip4Children::From(*self);
  if (&child->Host.Children() != &children) return EFI_INVALID_PARAMETER;
  // A driver that is stopped on the way destroys its children too.
  if (std::exchange(child->State, Ip4ChildState::kDestroying) == Ip4ChildState::kDestroying) return EFI_SUCCESS;
  const Result<void> destroyed = Destroy(*child);
  if (!destroyed) {
    child->State = child->Interface ? Ip4ChildState::kConfigured : Ip4ChildState::kUnconfigured;
    return destroyed.Status();
  }
  children.list_.EraseIf([&child](const Shared<Child>& listed) { return listed == child; });
  return EFI_SUCCESS;
}

}  // namespace netquad
