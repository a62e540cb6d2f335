// What the network drivers share: the driver binding, the service binding, and being another service's client.
//
// A service is a ServiceBinding that makes children of one class; a LayerDriver starts it on each controller that has
// the service beneath. Their state changes only at TPL_CALLBACK. Whoever signals a caller's event or calls back must
// expect any child to be destroyed meanwhile, and so holds a shared pointer to what it still needs.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "board/core/account.h"
#include "lib/base/served.h"
#include "lib/net/service.h"
#include "lib/services/event.h"
#include "uefi/driver_model.h"

namespace board {

// Where a driver has been started.
struct Site {
  EFI_HANDLE controller;
  EFI_HANDLE agent;
};

// A child of the service beneath, opened by a driver. Its tokens are given back before it goes, so it is declared
// after them.
template <typename Protocol>
class Client : public Service<Protocol> {
 public:
  Client() = default;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client() {
    if (*this && HasProtocol(this->Handle(), Protocol::kGuid)) this->Get()->Configure(this->Get(), nullptr);
  }

  Result<void> Open(Site site) {
    Service<Protocol>::operator=(
        TRY(Service<Protocol>::Open(site.controller, EFI_OPEN_PROTOCOL_BY_DRIVER, site.agent)));
    return {};
  }
};

class Child : public std::enable_shared_from_this<Child> {
 public:
  virtual ~Child() = default;

  virtual void* protocol() = 0;
  // Ends whatever is under way, and forgets the configuration.
  virtual void Reset() = 0;
};

class ServiceBinding : public std::enable_shared_from_this<ServiceBinding> {
 public:
  // A protocol of the layer beneath, on which the children are recorded as such.
  struct Parent {
    EFI_HANDLE handle;
    const EFI_GUID* protocol;
  };

  ServiceBinding(const ServiceBinding&) = delete;
  ServiceBinding& operator=(const ServiceBinding&) = delete;
  virtual ~ServiceBinding() = default;

  virtual Result<void> Start() = 0;
  // Destroys the children and uninstalls the binding, unless a user refuses to let go.
  Result<void> Withdraw();

  bool HasChild(EFI_HANDLE handle) const;
  Result<void> DestroyChild(EFI_HANDLE handle);

  const Site& site() const { return site_; }

 protected:
  ServiceBinding(Site site, const EFI_GUID& binding_guid, const EFI_GUID& child_guid);

  Result<void> Publish(Parent parent);
  virtual std::shared_ptr<Child> MakeChild() = 0;

  template <typename Kind>
  std::vector<std::shared_ptr<Kind>> Children() const {
    std::vector<std::shared_ptr<Kind>> children;
    children.reserve(records_.size());
    for (const auto& record : records_) children.push_back(std::static_pointer_cast<Kind>(record->child));
    return children;
  }

 private:
  struct Record {
    std::shared_ptr<Child> child;
    EFI_HANDLE handle;
    InstalledProtocol protocol;
    ProtocolUse parenthood;
    bool is_leaving = false;
  };

  static EFI_STATUS EFIAPI CallCreateChild(EFI_SERVICE_BINDING_PROTOCOL* self, EFI_HANDLE* handle);
  Result<void> CreateChild(EFI_HANDLE* handle, const Account& caller);
  Result<void> Adopt(Record& record);
  std::shared_ptr<Record> Find(EFI_HANDLE handle) const;

  Site site_;
  const EFI_GUID& binding_guid_;
  const EFI_GUID& child_guid_;
  Parent parent_{};
  Served<EFI_SERVICE_BINDING_PROTOCOL, ServiceBinding> binding_;
  InstalledProtocol installed_;
  std::vector<std::shared_ptr<Record>> records_;
};

// A driver binding with a name, on a handle of its own.
class Driver {
 public:
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  virtual ~Driver() = default;

 protected:
  explicit Driver(const CHAR16* name);

  virtual Result<void> Supported(EFI_HANDLE controller, const EFI_DEVICE_PATH_PROTOCOL* remaining) = 0;
  virtual Result<void> Start(EFI_HANDLE controller, const EFI_DEVICE_PATH_PROTOCOL* remaining) = 0;
  virtual Result<void> Stop(EFI_HANDLE controller, UINTN child_count, const EFI_HANDLE* children) = 0;

  EFI_HANDLE agent() const { return binding_.DriverBindingHandle; }

 private:
  EFI_STATUS GetDriverName(const CHAR8* language, const CHAR16** name);

  const CHAR16* name_;
  Served<EFI_DRIVER_BINDING_PROTOCOL, Driver> binding_;
  Served<EFI_COMPONENT_NAME2_PROTOCOL, Driver> names_;
};

struct Layer {
  const CHAR16* name;
  const EFI_GUID& lower_binding;
  const EFI_GUID& lower_protocol;
  std::shared_ptr<ServiceBinding> (*make)(Site site);
};

template <typename Kind, typename LowerProtocol>
constexpr Layer LayerOf(const CHAR16* name) {
  return {name, LowerProtocol::kServiceBindingGuid, LowerProtocol::kGuid,
          [](Site site) -> std::shared_ptr<ServiceBinding> { return std::make_shared<Kind>(site); }};
}

// The service stops when any of its clients beneath is taken away.
class LayerDriver final : public Driver {
 public:
  explicit LayerDriver(const Layer& layer) : Driver(layer.name), layer_(layer) {}

 private:
  Result<void> Supported(EFI_HANDLE controller, const EFI_DEVICE_PATH_PROTOCOL* remaining) override;
  Result<void> Start(EFI_HANDLE controller, const EFI_DEVICE_PATH_PROTOCOL* remaining) override;
  Result<void> Stop(EFI_HANDLE client, UINTN child_count, const EFI_HANDLE* children) override;

  const Layer& layer_;
  std::map<EFI_HANDLE, std::shared_ptr<ServiceBinding>> services_;
};

}  // namespace board
