/*
 * Keeps handles and their interfaces in one global database, with indexes by age and by protocol.
 * Handles own their interfaces, and the indexes hold plain pointers to both, so each change here
 * updates the owner and the indexes together. AddInterface(), ReplaceInterface() and
 * RemoveInterface() do so through Index() and Unindex(). The counting and tracing functions walk
 * the same database to find what an image has left behind.
 */
#include "board/core/handles.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "board/core/guid_map.h"
#include "board/core/hex.h"
#include "board/core/report.h"
#include "board/core/slot_table.h"

namespace board {
namespace {

constexpr uint32_t kFirstHandleToken = 0x60000000;

// `handles` owns the objects that the two maps point to, so an entry must leave the maps before
// its object is destroyed.
struct Database {
  SlotTable<Handle, kFirstHandleToken> handles;
  std::map<uint64_t, Handle*> in_order;
  GuidMap<std::map<uint64_t, Interface*>> by_protocol;
  // Shared by handles and interfaces: the first new handle gets 1 and its interface 2.
  uint64_t last_serial = 0;
};
Database gDatabase;

// A fresh serial is higher than those before it, so the interface lands at the end of its
// protocol's map.
void Index(Interface& interface) {
  interface.serial = ++gDatabase.last_serial;
  gDatabase.by_protocol[interface.protocol].emplace(interface.serial, &interface);
}

// Looks the entry up by its current serial, so it must run before the serial changes. The
// protocol's map stays even when empty, which keeps the address from LastingGuid() good.
void Unindex(const Interface& interface) { gDatabase.by_protocol[interface.protocol].erase(interface.serial); }

}  // namespace

Interface* Handle::Find(const EFI_GUID& protocol) {
  const auto found = std::ranges::find(interfaces, protocol, &Interface::protocol);
  return found == interfaces.end() ? nullptr : &*found;
}

Handle* FindHandle(EFI_HANDLE token) { return gDatabase.handles.Find(token); }

Interface* FindInterface(EFI_HANDLE token, const EFI_GUID& protocol) {
  Handle* handle = FindHandle(token);
  return handle != nullptr ? handle->Find(protocol) : nullptr;
}

const std::map<uint64_t, Handle*>& HandlesInOrder() { return gDatabase.in_order; }

// An unknown protocol gets an empty map here, so there is always something to refer to.
const std::map<uint64_t, Interface*>& InterfacesOf(const EFI_GUID& protocol) { return gDatabase.by_protocol[protocol]; }

const EFI_GUID* LastingGuid(const EFI_GUID& protocol) {
  // The address of the key in the table. A std::unordered_map doesn't move its nodes when it
  // grows, and no protocol is erased before StopHandles().
  return &gDatabase.by_protocol.try_emplace(protocol).first->first;
}

Interface& AddInterface(Handle* handle, const EFI_GUID& protocol, void* pointer, const Account& installer) {
  if (handle == nullptr) {
    handle = &gDatabase.handles.Add();
    handle->serial = ++gDatabase.last_serial;
    handle->creator = &installer;
    gDatabase.in_order.emplace(handle->serial, handle);
  }
  Interface& interface =
      handle->interfaces.emplace_front(Interface{protocol, pointer, handle->token, 0, &installer, {}});
  Index(interface);
  return interface;
}

// The installer, the opens and the place in the handle's list stay as they are; just the pointer
// and the serial change.
void ReplaceInterface(Interface& interface, void* pointer) {
  Unindex(interface);
  interface.pointer = pointer;
  Index(interface);
}

void RemoveInterface(Interface& interface) {
  Unindex(interface);
  Handle& handle = *FindHandle(interface.handle);
  // Compares addresses, so exactly this interface goes. `interface` dangles from here on.
  handle.interfaces.remove_if([removed = &interface](const Interface& other) { return &other == removed; });
  if (!handle.interfaces.empty()) return;
  // Needs the serial, so it comes before the handle itself is removed.
  gDatabase.in_order.erase(handle.serial);
  gDatabase.handles.Remove(handle);
}

// Does nothing if the interface is gone. The creator of the handle stays the same.
void ChargeInterface(EFI_HANDLE token, const EFI_GUID& protocol, const Account& image) {
  if (Interface* interface = FindInterface(token, protocol)) interface->installer = &image;
}

void CloseOpensBy(EFI_HANDLE agent) {
  // Opens are stored with the interface and not with the agent, so the whole database has to be
  // walked.
  for (const auto& [serial, handle] : gDatabase.in_order) {
    for (Interface& interface : handle->interfaces) {
      std::erase_if(interface.opens, [=](const auto& open) { return open.AgentHandle == agent; });
    }
  }
}

namespace {

bool IsOpenOf(const Account& image, EFI_HANDLE image_handle, const EFI_OPEN_PROTOCOL_INFORMATION_ENTRY& open) {
  if (open.AgentHandle == image_handle) return true;
  // An image may open protocols in the name of a handle it made. An agent that no longer exists
  // can't be traced to its creator and doesn't count.
  const Handle* agent = FindHandle(open.AgentHandle);
  return agent != nullptr && agent->creator == &image;
}

bool IsInterfaceOf(const Account& image, const Handle& handle, const Interface& interface) {
  return interface.installer == &image || handle.creator == &image || image.Contains(interface.pointer);
}

std::string GuidText(const EFI_GUID& guid) {
  // The text takes 36 characters and a terminator.
  char text[40];
  std::snprintf(text, sizeof(text), "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", guid.Data1, guid.Data2,
                guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return text;
}

// One line of the debug log, from its pieces.
void WriteLine(std::initializer_list<std::string_view> pieces) {
  std::string line;
  for (const std::string_view piece : pieces) line += piece;
  line += '\n';
  WriteDebugLog(line);
}

}  // namespace

size_t CountOpensOf(const Account& image, EFI_HANDLE image_handle) {
  size_t count = 0;
  for (const auto& [serial, handle] : gDatabase.in_order) {
    for (const Interface& interface : handle->interfaces) {
      // Counts entries and not their OpenCount, so repeated opens that share an entry count once.
      count +=
          std::ranges::count_if(interface.opens, [&](const auto& open) { return IsOpenOf(image, image_handle, open); });
    }
  }
  return count;
}

size_t CountInterfacesOf(const Account& image) {
  size_t count = 0;
  for (const auto& [serial, handle] : gDatabase.in_order) {
    // An interface that meets several of the conditions still counts once.
    count += std::ranges::count_if(handle->interfaces,
                                   [&](const auto& interface) { return IsInterfaceOf(image, *handle, interface); });
  }
  return count;
}

// Uses the same tests as the two counts, so the number of lines is their sum. An image may have an
// open on an interface that isn't its own, so the two checks are independent.
void TraceProtocolsOf(const Account& image, EFI_HANDLE image_handle) {
  for (const auto& [serial, handle] : gDatabase.in_order) {
    for (const Interface& interface : handle->interfaces) {
      const std::string guid = GuidText(interface.protocol), token = Hex(handle->token);
      if (IsInterfaceOf(image, *handle, interface)) {
        WriteLine({"board: ", image.name, " left installed ", guid, " on ", token});
      }
      for (const auto& open : interface.opens) {
        if (!IsOpenOf(image, image_handle, open)) continue;
        WriteLine({"board: ", image.name, " left open ", guid, " on ", token, " by ", Hex(open.AgentHandle), " for ",
                   Hex(open.ControllerHandle), ", attributes ", Hex(open.Attributes)});
      }
    }
  }
}

// Also restarts the serials, and ends the life of addresses from LastingGuid().
void StopHandles() { gDatabase = {}; }

}  // namespace board
