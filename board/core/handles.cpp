#include "board/core/handles.h"

#include <algorithm>

#include "board/core/guid_map.h"
#include "board/core/slot_table.h"

namespace board {
namespace {

constexpr uint32_t kFirstHandleToken = 0x60000000;
constexpr UINT32 kMustBeClosed =
    EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER | EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE;

struct Database {
  SlotTable<Handle, kFirstHandleToken> handles;
  std::map<uint64_t, Handle*> in_order;
  GuidMap<std::map<uint64_t, Interface*>> by_protocol;
  uint64_t last_serial = 0;
};
Database database;

void Index(Interface& interface) {
  interface.serial = ++database.last_serial;
  database.by_protocol[interface.protocol].emplace(interface.serial, &interface);
}

void Unindex(const Interface& interface) { database.by_protocol[interface.protocol].erase(interface.serial); }

}  // namespace

Interface* Handle::Find(const EFI_GUID& protocol) {
  const auto found = std::ranges::find(interfaces, protocol, &Interface::protocol);
  return found == interfaces.end() ? nullptr : &*found;
}

Handle* FindHandle(EFI_HANDLE token) { return database.handles.Find(token); }

Interface* FindInterface(EFI_HANDLE token, const EFI_GUID& protocol) {
  Handle* handle = FindHandle(token);
  return handle != nullptr ? handle->Find(protocol) : nullptr;
}

const std::map<uint64_t, Handle*>& HandlesInOrder() { return database.in_order; }

const std::map<uint64_t, Interface*>& InterfacesOf(const EFI_GUID& protocol) { return database.by_protocol[protocol]; }

const EFI_GUID* LastingGuid(const EFI_GUID& protocol) {
  return &database.by_protocol.try_emplace(protocol).first->first;
}

Interface& AddInterface(Handle* handle, const EFI_GUID& protocol, void* pointer) {
  if (handle == nullptr) {
    handle = &database.handles.Add();
    handle->serial = ++database.last_serial;
    database.in_order.emplace(handle->serial, handle);
  }
  Interface& interface = handle->interfaces.emplace_front(Interface{protocol, pointer, handle->token, 0, {}});
  Index(interface);
  return interface;
}

void ReplaceInterface(Interface& interface, void* pointer) {
  Unindex(interface);
  interface.pointer = pointer;
  Index(interface);
}

void RemoveInterface(Interface& interface) {
  Unindex(interface);
  Handle& handle = *FindHandle(interface.handle);
  handle.interfaces.remove_if([removed = &interface](const Interface& other) { return &other == removed; });
  if (!handle.interfaces.empty()) return;
  database.in_order.erase(handle.serial);
  database.handles.Remove(handle);
}

void CloseOpensBy(EFI_HANDLE agent) {
  for (const auto& [serial, handle] : database.in_order) {
    for (Interface& interface : handle->interfaces) {
      std::erase_if(interface.opens, [=](const auto& open) { return open.AgentHandle == agent; });
    }
  }
}

size_t CountOpensBy(EFI_HANDLE agent) {
  const auto counts = [=](const auto& open) {
    return open.AgentHandle == agent && (open.Attributes & kMustBeClosed) != 0;
  };
  size_t count = 0;
  for (const auto& [serial, handle] : database.in_order) {
    for (const Interface& interface : handle->interfaces) count += std::ranges::count_if(interface.opens, counts);
  }
  return count;
}

size_t CountInterfacesIn(const Account& image) {
  size_t count = 0;
  for (const auto& [serial, handle] : database.in_order) {
    for (const Interface& interface : handle->interfaces) count += image.Contains(interface.pointer) ? 1 : 0;
  }
  return count;
}

void StopHandles() { database = {}; }

}  // namespace board
