// The children of network services, and their owners:
//
//   auto tcp = TRY(Service<EFI_TCP4_PROTOCOL>::Open(nic, EFI_OPEN_PROTOCOL_BY_DRIVER));
//   TRY(tcp->Configure(tcp.Get(), &settings));
#pragma once

#include <span>

#include "lib/base/result.h"
#include "lib/services/protocol.h"

// A child of a controller's service binding; it is destroyed with its owner.
class ServiceChild {
 public:
  constexpr ServiceChild() = default;
  // Takes over a child. The GUID must outlive the owner.
  ServiceChild(EFI_HANDLE controller, EFI_HANDLE image, const EFI_GUID& binding, EFI_HANDLE child)
      : child_{.controller = controller, .image = image, .binding = &binding, .handle = child} {}
  ServiceChild(ServiceChild&& other) noexcept : child_(std::exchange(other.child_, {})) {}
  ServiceChild& operator=(ServiceChild other) noexcept {
    std::swap(child_, other.child_);
    return *this;
  }
  ~ServiceChild() { Ignore(Destroy()); }

  explicit operator bool() const { return child_.handle != nullptr; }
  EFI_HANDLE Handle() const { return child_.handle; }

  // The owner is empty afterwards, whatever the service answers.
  Result<void> Destroy();

 private:
  struct Child {
    EFI_HANDLE controller = nullptr;
    EFI_HANDLE image = nullptr;
    const EFI_GUID* binding = nullptr;
    EFI_HANDLE handle = nullptr;
  };
  Child child_;
};

// EFI_UNSUPPORTED if the controller has no such service.
Result<ServiceChild> NetServiceChildCreate(EFI_HANDLE controller, EFI_HANDLE image, const EFI_GUID& binding);
Result<void> NetServiceChildDestroy(EFI_HANDLE controller, EFI_HANDLE image, const EFI_GUID& binding, EFI_HANDLE child);

// A child with its protocol opened on the controller's behalf.
template <typename Protocol>
class Service {
 public:
  static Result<Service> Open(EFI_HANDLE controller, UINT32 attributes = EFI_OPEN_PROTOCOL_GET_PROTOCOL,
                              EFI_HANDLE image = gImageHandle) {
    Service service;
    service.child_ = TRY(NetServiceChildCreate(controller, image, Protocol::kServiceBindingGuid));
    service.protocol_ = TRY(OpenProtocol<Protocol>(service.Handle(), image, controller, attributes));
    return service;
  }

  constexpr Service() = default;
  Service(Service&&) noexcept = default;
  Service& operator=(Service other) noexcept {
    std::swap(child_, other.child_);
    std::swap(protocol_, other.protocol_);
    return *this;
  }

  explicit operator bool() const { return static_cast<bool>(child_); }
  EFI_HANDLE Handle() const { return child_.Handle(); }
  Protocol* Get() const { return protocol_.Get(); }
  Protocol* operator->() const { return Get(); }

  Result<void> Close() {
    protocol_.Close();
    return child_.Destroy();
  }

 private:
  // In this order: destroying a child that a driver still has open would make the firmware stop that driver.
  ServiceChild child_;
  Opened<Protocol> protocol_;
};

// The controller for which a driver has opened a protocol of `child`: the interface behind a service's child. Or null.
EFI_HANDLE NetNicHandleOf(EFI_HANDLE child, const EFI_GUID& protocol);

bool NetHandleInList(EFI_HANDLE handle, std::span<const EFI_HANDLE> handles);

// Disconnects the image's drivers from every controller and uninstalls their bindings and names. A driver that does not
// let go of a controller keeps its binding, and the image must then stay.
Result<void> NetDriverUnloadDefault(EFI_HANDLE image);
