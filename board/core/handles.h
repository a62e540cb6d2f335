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
  // Whose code installed it. A reinstallation keeps it, since a nested shell puts its own interface in place of its
  // parent's and then the parent's back.
  const Account* installer;
  std::vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY> opens;
};

struct Handle {
  EFI_HANDLE token = nullptr;
  uint64_t serial = 0;
  const Account* creator = nullptr;  // Whose code installed its first interface.
  std::list<Interface> interfaces;   // The newest first.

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

// Makes a new handle if `handle` is null. `installer` is the account of the code that asked.
Interface& AddInterface(Handle* handle, const EFI_GUID& protocol, void* pointer, const Account& installer);
// The interface then counts as the newest of its protocol.
void ReplaceInterface(Interface& interface, void* pointer);
// A handle goes with its last interface.
void RemoveInterface(Interface& interface);
// Charges an interface that the board installed for an image, such as a service's child, to that image.
void ChargeInterface(EFI_HANDLE token, const EFI_GUID& protocol, const Account& image);

void CloseOpensBy(EFI_HANDLE agent);
// How many opens, of any kind, an image still has: those by its own handle and by the handles that it made.
size_t CountOpensOf(const Account& image, EFI_HANDLE image_handle);
// How many interfaces an image still has installed: those that it installed, that are on a handle that it made, or that
// lie inside it.
size_t CountInterfacesOf(const Account& image);
// Writes a line to the debug log for each of those opens and interfaces.
void TraceProtocolsOf(const Account& image, EFI_HANDLE image_handle);

void StopHandles();

// Each fills in the services of its file.
void StartProtocols(EFI_BOOT_SERVICES& services);
void StartLocating(EFI_BOOT_SERVICES& services);
void StartConnecting(EFI_BOOT_SERVICES& services);

}  // namespace board
