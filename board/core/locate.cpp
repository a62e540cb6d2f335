// The services that search the handle database.

#include <algorithm>
#include <cstring>
#include <utility>

#include "board/core/events.h"
#include "board/core/handles.h"
#include "board/core/notifications.h"
#include "board/core/pool.h"
#include "lib/base/result.h"
#include "lib/device_path/device_path.h"

namespace board {
namespace {

// Gathers the handles for both LocateHandle and LocateHandleBuffer. An empty result becomes
// EFI_NOT_FOUND, so on success there is at least one handle.
Result<std::vector<EFI_HANDLE>> Search(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol, const void* key) {
  CheckTpl(TPL_NOTIFY, "LocateHandle");
  std::vector<EFI_HANDLE> found;
  if (type == AllHandles) {
    for (const auto& [serial, handle] : HandlesInOrder()) found.push_back(handle->token);
  } else if (type == ByProtocol && protocol != nullptr) {
    for (const auto& [serial, interface] : InterfacesOf(*protocol)) found.push_back(interface->handle);
  } else if (type == ByRegisterNotify && key != nullptr) {
    // Gives at most one handle per call and only peeks: the registration stays where it is until
    // Delivered marks the interface as shown.
    if (const Interface* interface = PeekNewInterface(key)) found.push_back(interface->handle);
  } else {
    return Error(EFI_INVALID_PARAMETER);
  }
  if (found.empty()) return Error(EFI_NOT_FOUND);
  return found;
}

// A search by registration moves on only once its answer has reached the caller.
void Delivered(EFI_LOCATE_SEARCH_TYPE type, const void* key) {
  // Must follow a successful Search with the same key, which is what guarantees that there is an
  // interface to dereference.
  if (type == ByRegisterNotify) MarkShown(key, *PeekNewInterface(key));
}

EFI_STATUS EFIAPI LocateHandle(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol, void* key, UINTN* size,
                               EFI_HANDLE* buffer) {
  const auto found = Search(type, protocol, key);
  if (!found) return found.Status();
  if (size == nullptr) return EFI_INVALID_PARAMETER;
  // The caller learns the needed size even when its own is too small. With three 8-byte handles
  // and room for 8 bytes, *size becomes 24 and the call fails. A null buffer is checked only
  // afterwards, so asking with size 0 and no buffer works.
  const size_t room = std::exchange(*size, found->size() * sizeof(EFI_HANDLE));
  if (room < *size) return EFI_BUFFER_TOO_SMALL;
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  std::ranges::copy(*found, buffer);
  Delivered(type, key);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI LocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol, void* key, UINTN* count,
                                     EFI_HANDLE** buffer) {
  // Both results are cleared before the search, so each failure after this check leaves a count of
  // 0 and a null pointer.
  if (count == nullptr || buffer == nullptr) return EFI_INVALID_PARAMETER;
  *count = 0;
  *buffer = nullptr;
  const auto found = Search(type, protocol, key);
  if (!found) return found.Status();
  *buffer = CopyFor<EFI_HANDLE>(AccountAt(__builtin_return_address(0)), *found);
  if (*buffer == nullptr) return EFI_OUT_OF_RESOURCES;
  *count = found->size();
  // Comes after the allocation has succeeded. Marked earlier, a handle would be skipped by the
  // next search though the caller never got it.
  Delivered(type, key);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI LocateProtocol(const EFI_GUID* protocol, void* registration, void** pointer) {
  CheckTpl(TPL_NOTIFY, "LocateProtocol");
  if (protocol == nullptr || pointer == nullptr) return EFI_INVALID_PARAMETER;
  const Interface* found = nullptr;
  // With a registration the protocol is not used for the search, though it still must not be null.
  if (registration != nullptr) {
    found = PeekNewInterface(registration);
    if (found != nullptr) MarkShown(registration, *found);
  } else if (const auto& installed = InterfacesOf(*protocol); !installed.empty()) {
    found = installed.begin()->second;
  }
  *pointer = found != nullptr ? found->pointer : nullptr;
  // The status depends on the interface and not on its pointer, since a protocol may be installed
  // with a null pointer and still count as found.
  return found != nullptr ? EFI_SUCCESS : EFI_NOT_FOUND;
}

// What follows `prefix` in the first instance of `path`, or null if that doesn't start with it.
const EFI_DEVICE_PATH_PROTOCOL* After(const EFI_DEVICE_PATH_PROTOCOL* prefix, const EFI_DEVICE_PATH_PROTOCOL* path) {
  // Both paths advance together. For a prefix A/B and a path A/B/C the result points at C; for
  // equal paths it points at the end node. If the path is the shorter one, its end node differs
  // from the prefix's node and the result is null.
  for (; !DevNodeIsEndType(prefix); prefix = DevNodeNext(prefix), path = DevNodeNext(path)) {
    const size_t length = DevNodeLength(prefix);
    // A length below that of the node header can't belong to a valid node, and a length of 0 would
    // keep the loop in place.
    if (length < sizeof(*prefix) || length != DevNodeLength(path)) return nullptr;
    if (std::memcmp(prefix, path, length) != 0) return nullptr;
  }
  return path;
}

EFI_STATUS EFIAPI LocateDevicePath(const EFI_GUID* protocol, const EFI_DEVICE_PATH_PROTOCOL** path,
                                   EFI_HANDLE* device) {
  CheckTpl(TPL_NOTIFY, "LocateDevicePath");
  if (protocol == nullptr || path == nullptr || *path == nullptr) return EFI_INVALID_PARAMETER;
  // For the device path protocol itself the interface is already the path, so no second lookup on
  // the handle is needed.
  const bool of_paths = *protocol == EFI_DEVICE_PATH_PROTOCOL_GUID;
  EFI_HANDLE closest = nullptr;
  const EFI_DEVICE_PATH_PROTOCOL* shortest_rest = nullptr;
  for (const auto& [serial, interface] : InterfacesOf(*protocol)) {
    const auto* prefix = of_paths ? static_cast<const EFI_DEVICE_PATH_PROTOCOL*>(interface->pointer)
                                  : ProtocolOn<EFI_DEVICE_PATH_PROTOCOL>(interface->handle);
    const auto* rest = prefix != nullptr ? After(prefix, *path) : nullptr;
    // Each rest points into the same *path, so a higher address means that more of it was matched:
    // a rest at byte 20 beats one at byte 12. Of equal matches the first one stays.
    if (rest != nullptr && (closest == nullptr || rest > shortest_rest)) {
      closest = interface->handle;
      shortest_rest = rest;
    }
  }
  // The caller's path is moved on only after both checks, so a failed call leaves it as it was.
  if (closest == nullptr) return EFI_NOT_FOUND;
  if (device == nullptr) return EFI_INVALID_PARAMETER;
  *device = closest;
  *path = shortest_rest;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ProtocolsPerHandle(EFI_HANDLE token, EFI_GUID*** buffer, UINTN* count) {
  CheckTpl(TPL_NOTIFY, "ProtocolsPerHandle");
  const Handle* handle = FindHandle(token);
  if (handle == nullptr || buffer == nullptr || count == nullptr) return EFI_INVALID_PARAMETER;
  // The caller may well uninstall the protocols while it goes through the list.
  std::vector<EFI_GUID*> protocols;
  for (const Interface& interface : handle->interfaces) {
    protocols.push_back(const_cast<EFI_GUID*>(LastingGuid(interface.protocol)));
  }
  *buffer = CopyFor<EFI_GUID*>(AccountAt(__builtin_return_address(0)), protocols);
  *count = *buffer != nullptr ? protocols.size() : 0;
  return *buffer != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

}  // namespace

void StartLocating(EFI_BOOT_SERVICES& services) {
  services.LocateHandle = LocateHandle;
  services.LocateHandleBuffer = LocateHandleBuffer;
  services.LocateProtocol = LocateProtocol;
  services.LocateDevicePath = LocateDevicePath;
  services.ProtocolsPerHandle = ProtocolsPerHandle;
}

}  // namespace board
