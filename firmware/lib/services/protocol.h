// Finding, opening and installing protocols by their type. Where one type serves several GUIDs, as the service
// bindings do, the GUID is given as well.
#pragma once

#include "lib/base/result.h"
#include "lib/base/tables.h"
#include "lib/base/vector.h"

template <typename Protocol>
Result<Protocol*> LocateProtocol(const EFI_GUID& guid = Protocol::kGuid) {
  void* interface = nullptr;
  TRY(gBS->LocateProtocol(&guid, nullptr, &interface));
  return static_cast<Protocol*>(interface);
}

template <typename Protocol>
Result<Protocol*> HandleProtocol(EFI_HANDLE handle, const EFI_GUID& guid = Protocol::kGuid) {
  void* interface = nullptr;
  TRY(gBS->HandleProtocol(handle, &guid, &interface));
  return static_cast<Protocol*>(interface);
}

// The same for optional protocols: null where there is none.
template <typename Protocol>
Protocol* FindProtocol(const EFI_GUID& guid = Protocol::kGuid) {
  return LocateProtocol<Protocol>(guid).ValueOr(nullptr);
}
template <typename Protocol>
Protocol* FindProtocol(EFI_HANDLE handle, const EFI_GUID& guid = Protocol::kGuid) {
  return HandleProtocol<Protocol>(handle, guid).ValueOr(nullptr);
}

bool HasProtocol(EFI_HANDLE handle, const EFI_GUID& guid);

// Finding no handle is not a failure.
Result<Vector<EFI_HANDLE>> HandlesWith(const EFI_GUID& guid);
Result<Vector<EFI_HANDLE>> EveryHandle();

Result<Vector<const EFI_GUID*>> ProtocolsOn(EFI_HANDLE handle);
Result<Vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY>> OpenersOf(EFI_HANDLE handle, const EFI_GUID& guid);

// The table that the system table lists under a GUID, or null.
void* FindConfigurationTable(const EFI_GUID& guid);

// An entry in the firmware's records of who uses a protocol; it is closed with its owner.
class ProtocolUse {
 public:
  // The GUID must outlive the owner.
  static Result<ProtocolUse> Open(EFI_HANDLE handle, const EFI_GUID& guid, EFI_HANDLE agent, EFI_HANDLE controller,
                                  UINT32 attributes);

  constexpr ProtocolUse() = default;
  ProtocolUse(ProtocolUse&& other) noexcept : use_(std::exchange(other.use_, {})) {}
  ProtocolUse& operator=(ProtocolUse&& other) noexcept {
    ProtocolUse taken(std::move(other));
    std::swap(use_, taken.use_);
    return *this;
  }
  ~ProtocolUse() { Close(); }

  explicit operator bool() const { return use_.guid != nullptr; }
  EFI_HANDLE Handle() const { return use_.handle; }
  void* Interface() const { return use_.interface; }
  void Close();

 private:
  struct Use {
    const EFI_GUID* guid = nullptr;
    void* interface = nullptr;
    EFI_HANDLE handle = nullptr;
    EFI_HANDLE agent = nullptr;
    EFI_HANDLE controller = nullptr;
  };
  Use use_;
};

template <typename Protocol>
class Opened : public ProtocolUse {
 public:
  constexpr Opened() = default;
  explicit Opened(ProtocolUse use) : ProtocolUse(std::move(use)) {}

  Protocol* Get() const { return static_cast<Protocol*>(Interface()); }
  Protocol* operator->() const { return Get(); }
};

template <typename Protocol>
Result<Opened<Protocol>> OpenProtocol(EFI_HANDLE handle, EFI_HANDLE agent, EFI_HANDLE controller, UINT32 attributes,
                                      const EFI_GUID& guid = Protocol::kGuid) {
  return Opened<Protocol>(TRY(ProtocolUse::Open(handle, guid, agent, controller, attributes)));
}

// A protocol that this image has put on a handle; it is uninstalled with its owner.
class InstalledProtocol {
 public:
  // A null handle makes a new one. The GUID and the interface must outlive the owner.
  static Result<InstalledProtocol> Install(EFI_HANDLE handle, const EFI_GUID& guid, const void* interface);

  constexpr InstalledProtocol() = default;
  InstalledProtocol(InstalledProtocol&& other) noexcept : entry_(std::exchange(other.entry_, {})) {}
  InstalledProtocol& operator=(InstalledProtocol&& other) noexcept {
    InstalledProtocol taken(std::move(other));
    std::swap(entry_, taken.entry_);
    return *this;
  }
  ~InstalledProtocol() { Ignore(Uninstall()); }

  explicit operator bool() const { return entry_.guid != nullptr; }
  EFI_HANDLE Handle() const { return entry_.handle; }

  // A user of the protocol may refuse to let go, and then it stays installed. Whoever is about to free the interface
  // calls this first.
  Result<void> Uninstall();
  // Leaves the protocol installed for good, and returns its handle.
  EFI_HANDLE Release() { return std::exchange(entry_, {}).handle; }

 private:
  struct Entry {
    const EFI_GUID* guid = nullptr;
    void* interface = nullptr;
    EFI_HANDLE handle = nullptr;
  };
  Entry entry_;
};

template <typename Protocol>
Result<InstalledProtocol> InstallProtocol(EFI_HANDLE handle, Protocol& interface,
                                          const EFI_GUID& guid = Protocol::kGuid) {
  return InstalledProtocol::Install(handle, guid, &interface);
}
