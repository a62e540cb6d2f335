// The handle database: which interfaces are on which handles, and who has them open. The services over it are in
// protocols.cpp (install, open), locate.cpp and connect.cpp.
#pragma once

#include <list>
#include <map>
#include <vector>

#include "board/core/account.h"
#include "uefi/boot_services.h"

namespace board {

struct Interface {
  EFI_GUID protocol;
  void* pointer;
  EFI_HANDLE handle;
  uint64_t serial;  // Rises with each installation and reinstallation.
  std::vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY> opens;
};

struct Handle {
  EFI_HANDLE token = nullptr;
  uint64_t serial = 0;
  std::list<Interface> interfaces;  // The newest first.

  Interface* Find(const EFI_GUID& protocol);
};

// A call into a driver may change anything, so no pointer from here is kept across one: look the token up again.
Handle* FindHandle(EFI_HANDLE token);
Interface* FindInterface(EFI_HANDLE token, const EFI_GUID& protocol);

template <typename Protocol>
Protocol* ProtocolOn(EFI_HANDLE token) {
  const Interface* interface = FindInterface(token, Protocol::kGuid);
  return interface != nullptr ? static_cast<Protocol*>(interface->pointer) : nullptr;
}

// By serial, which is the order of creation or installation.
const std::map<uint64_t, Handle*>& HandlesInOrder();
const std::map<uint64_t, Interface*>& InterfacesOf(const EFI_GUID& protocol);

// The GUID at an address that stays good until power-off.
const EFI_GUID* LastingGuid(const EFI_GUID& protocol);

// Makes a new handle if `handle` is null.
Interface& AddInterface(Handle* handle, const EFI_GUID& protocol, void* pointer);
// The interface then counts as the newest of its protocol.
void ReplaceInterface(Interface& interface, void* pointer);
// A handle goes with its last interface.
void RemoveInterface(Interface& interface);

void CloseOpensBy(EFI_HANDLE agent);
// How many of the opens by `agent` are of the kinds that it is bound to close.
size_t CountOpensBy(EFI_HANDLE agent);
// How many installed interfaces lie inside `image`.
size_t CountInterfacesIn(const Account& image);

void StopHandles();

// Each fills in the services of its file.
void StartProtocols(EFI_BOOT_SERVICES& services);
void StartLocating(EFI_BOOT_SERVICES& services);
void StartConnecting(EFI_BOOT_SERVICES& services);

}  // namespace board
