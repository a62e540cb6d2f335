// The services that install, remove, open and close protocol interfaces.

#include <algorithm>
#include <span>

#include "board/core/events.h"
#include "board/core/handles.h"
#include "board/core/hex.h"
#include "board/core/images.h"
#include "board/core/notifications.h"
#include "board/core/pool.h"
#include "board/core/report.h"
#include "lib/base/tables.h"
#include "lib/device_path/device_path.h"

namespace board {
namespace {

using Open = EFI_OPEN_PROTOCOL_INFORMATION_ENTRY;

constexpr UINT32 kByDriver = EFI_OPEN_PROTOCOL_BY_DRIVER;
constexpr UINT32 kExclusive = EFI_OPEN_PROTOCOL_EXCLUSIVE;
// Opens that don't stand in the way of an uninstallation.
constexpr UINT32 kCasual = EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL | EFI_OPEN_PROTOCOL_GET_PROTOCOL;

// Asking about a handle is how callers learn that it has gone, but to change one that has gone is misuse.
Handle* FindHandleToChange(EFI_HANDLE token, const char* service) {
  CheckTpl(TPL_NOTIFY, service);
  Handle* handle = FindHandle(token);
  if (handle == nullptr && token != nullptr) {
    ReportMisuse(std::string(service) + " on " + Hex(token) + ", which is not a handle");
  }
  return handle;
}

const Open* FindOpen(const Interface& interface, UINT32 any_attribute) {
  const auto found = std::ranges::find_if(interface.opens, [=](auto& open) { return open.Attributes & any_attribute; });
  return found == interface.opens.end() ? nullptr : &*found;
}

// Stops the driver that has the interface open, if one has. Returns the interface if it is still there.
Interface* EvictDriver(const Interface& interface) {
  const EFI_HANDLE handle = interface.handle;
  const EFI_GUID protocol = interface.protocol;
  if (const Open* open = FindOpen(interface, kByDriver)) gBS->DisconnectController(handle, open->AgentHandle, nullptr);
  return FindInterface(handle, protocol);
}

// Finds an interface and frees it of all its users, so that it can be removed or replaced.
Result<Interface*> Vacate(EFI_HANDLE token, const EFI_GUID* protocol, const void* pointer, const char* service) {
  Handle* handle = FindHandleToChange(token, service);
  if (handle == nullptr || protocol == nullptr) return Error(EFI_INVALID_PARAMETER);
  Interface* interface = handle->Find(*protocol);
  if (interface == nullptr || interface->pointer != pointer) return Error(EFI_NOT_FOUND);

  interface = EvictDriver(*interface);
  if (interface == nullptr) return Error(EFI_NOT_FOUND);
  if (FindOpen(*interface, ~kCasual) != nullptr) {
    gBS->ConnectController(token, nullptr, nullptr, true);
    return Error(EFI_ACCESS_DENIED);
  }
  interface->opens.clear();
  return interface;
}

EFI_STATUS InstallFor(const Account& installer, EFI_HANDLE* token, const EFI_GUID* protocol, EFI_INTERFACE_TYPE type,
                      void* pointer) {
  if (token == nullptr || protocol == nullptr || type != EFI_NATIVE_INTERFACE) return EFI_INVALID_PARAMETER;
  Handle* handle = FindHandleToChange(*token, "InstallProtocolInterface");
  if (*token != nullptr && (handle == nullptr || handle->Find(*protocol) != nullptr)) return EFI_INVALID_PARAMETER;
  *token = AddInterface(handle, *protocol, pointer, installer).handle;
  NotifyProtocol(*protocol);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Install(EFI_HANDLE* token, const EFI_GUID* protocol, EFI_INTERFACE_TYPE type, void* pointer) {
  return InstallFor(AccountAt(__builtin_return_address(0)), token, protocol, type, pointer);
}

EFI_STATUS EFIAPI Uninstall(EFI_HANDLE token, const EFI_GUID* protocol, void* pointer) {
  const Result<Interface*> interface = Vacate(token, protocol, pointer, "UninstallProtocolInterface");
  if (!interface) return interface.Status();
  RemoveInterface(**interface);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Reinstall(EFI_HANDLE token, const EFI_GUID* protocol, void* old_pointer, void* new_pointer) {
  const Result<Interface*> interface = Vacate(token, protocol, old_pointer, "ReinstallProtocolInterface");
  if (!interface) return interface.Status();
  const EFI_GUID guid = *protocol;
  ReplaceInterface(**interface, new_pointer);
  gBS->ConnectController(token, nullptr, nullptr, true);
  NotifyProtocol(guid);
  return EFI_SUCCESS;
}

struct Pair {
  EFI_GUID protocol;
  void* pointer;
};

std::vector<Pair> ReadPairs(__builtin_ms_va_list arguments) {
  std::vector<Pair> pairs;
  while (const auto* protocol = __builtin_va_arg(arguments, const EFI_GUID*)) {
    pairs.push_back({*protocol, __builtin_va_arg(arguments, void*)});
  }
  return pairs;
}

bool IsTakenDevicePath(const Pair& pair) {
  if (pair.protocol != EFI_DEVICE_PATH_PROTOCOL_GUID || pair.pointer == nullptr) return false;
  const auto* rest = static_cast<const EFI_DEVICE_PATH_PROTOCOL*>(pair.pointer);
  EFI_HANDLE device = nullptr;
  return gBS->LocateDevicePath(&pair.protocol, &rest, &device) == EFI_SUCCESS && DevNodeIsEndEntire(rest);
}

EFI_STATUS EFIAPI InstallMultiple(EFI_HANDLE* token, ...) {
  __builtin_ms_va_list arguments;
  __builtin_ms_va_start(arguments, token);
  const std::vector<Pair> pairs = ReadPairs(arguments);
  __builtin_ms_va_end(arguments);
  if (token == nullptr) return EFI_INVALID_PARAMETER;
  if (std::ranges::any_of(pairs, IsTakenDevicePath)) return EFI_ALREADY_STARTED;

  // Nobody hears of one interface before all are there.
  const DeferredNotifications deferred;
  const Account& installer = AccountAt(__builtin_return_address(0));
  const EFI_HANDLE given = *token;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const EFI_STATUS status = InstallFor(installer, token, &pairs[i].protocol, EFI_NATIVE_INTERFACE, pairs[i].pointer);
    if (status == EFI_SUCCESS) continue;
    for (const Pair& done : std::span(pairs).first(i)) RemoveInterface(*FindInterface(*token, done.protocol));
    *token = given;
    return status;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UninstallMultiple(EFI_HANDLE token, ...) {
  __builtin_ms_va_list arguments;
  __builtin_ms_va_start(arguments, token);
  const std::vector<Pair> pairs = ReadPairs(arguments);
  __builtin_ms_va_end(arguments);

  const Account& installer = AccountAt(__builtin_return_address(0));
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (Uninstall(token, &pairs[i].protocol, pairs[i].pointer) == EFI_SUCCESS) continue;
    if (FindHandle(token) != nullptr) {
      for (const Pair& done : std::span(pairs).first(i))
        InstallFor(installer, &token, &done.protocol, {}, done.pointer);
    }
    return EFI_INVALID_PARAMETER;
  }
  return EFI_SUCCESS;
}

bool IsValidOpen(EFI_HANDLE token, const Open& open) {
  switch (open.Attributes) {
    case EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL:
    case EFI_OPEN_PROTOCOL_GET_PROTOCOL:
    case EFI_OPEN_PROTOCOL_TEST_PROTOCOL: return true;
    case EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER:
      return FindHandle(open.AgentHandle) && FindHandle(open.ControllerHandle) && open.ControllerHandle != token;
    case kByDriver:
    case kByDriver | kExclusive: return FindHandle(open.AgentHandle) && FindHandle(open.ControllerHandle);
    case kExclusive: return FindHandle(open.AgentHandle) != nullptr;
    default: return false;
  }
}

Open* FindSameOpen(Interface& interface, const Open& wanted) {
  const auto found = std::ranges::find_if(interface.opens, [&](const Open& open) {
    return open.AgentHandle == wanted.AgentHandle && open.ControllerHandle == wanted.ControllerHandle &&
           open.Attributes == wanted.Attributes;
  });
  return found == interface.opens.end() ? nullptr : &*found;
}

EFI_STATUS RecordOpen(Interface* interface, const Open& wanted) {
  if (Open* same = FindSameOpen(*interface, wanted)) {
    if ((wanted.Attributes & kByDriver) != 0) return EFI_ALREADY_STARTED;
    if (wanted.Attributes == kExclusive) return EFI_ACCESS_DENIED;
    ++same->OpenCount;
    return EFI_SUCCESS;
  }
  if ((wanted.Attributes & (kByDriver | kExclusive)) != 0) {
    if (FindOpen(*interface, kExclusive) != nullptr) return EFI_ACCESS_DENIED;
    if ((wanted.Attributes & kExclusive) != 0) interface = EvictDriver(*interface);
    if (interface == nullptr || FindOpen(*interface, kByDriver) != nullptr) return EFI_ACCESS_DENIED;
  }
  if (wanted.AgentHandle != nullptr) interface->opens.push_back(wanted);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI OpenProtocol(EFI_HANDLE token, const EFI_GUID* protocol, void** pointer, EFI_HANDLE agent,
                               EFI_HANDLE controller, UINT32 attributes) {
  CheckTpl(TPL_NOTIFY, "OpenProtocol");
  const bool testing = attributes == EFI_OPEN_PROTOCOL_TEST_PROTOCOL;
  const Open wanted{agent, controller, attributes, 1};
  Handle* handle = FindHandle(token);
  if (handle == nullptr || protocol == nullptr || (pointer == nullptr && !testing) || !IsValidOpen(token, wanted)) {
    return EFI_INVALID_PARAMETER;
  }
  Interface* interface = handle->Find(*protocol);
  if (testing) return interface != nullptr ? EFI_SUCCESS : EFI_UNSUPPORTED;
  if (interface == nullptr) {
    *pointer = nullptr;
    return EFI_UNSUPPORTED;
  }
  void* const found = interface->pointer;
  const EFI_STATUS status = RecordOpen(interface, wanted);
  if (status == EFI_SUCCESS || status == EFI_ALREADY_STARTED) *pointer = found;
  return status;
}

EFI_STATUS EFIAPI HandleProtocol(EFI_HANDLE token, const EFI_GUID* protocol, void** pointer) {
  return OpenProtocol(token, protocol, pointer, BoardImageHandle(), nullptr, EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL);
}

EFI_STATUS EFIAPI CloseProtocol(EFI_HANDLE token, const EFI_GUID* protocol, EFI_HANDLE agent, EFI_HANDLE controller) {
  CheckTpl(TPL_NOTIFY, "CloseProtocol");
  if (protocol == nullptr || !FindHandle(token) || !FindHandle(agent) || (controller && !FindHandle(controller))) {
    return EFI_INVALID_PARAMETER;
  }
  Interface* interface = FindInterface(token, *protocol);
  const auto is_closed = [=](const Open& open) {
    return open.AgentHandle == agent && open.ControllerHandle == controller;
  };
  return interface != nullptr && std::erase_if(interface->opens, is_closed) != 0 ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI OpenProtocolInformation(EFI_HANDLE token, const EFI_GUID* protocol, Open** entries, UINTN* count) {
  CheckTpl(TPL_NOTIFY, "OpenProtocolInformation");
  if (protocol == nullptr || entries == nullptr || count == nullptr) return EFI_INVALID_PARAMETER;
  *entries = nullptr;
  *count = 0;
  const Interface* interface = FindInterface(token, *protocol);
  if (interface == nullptr) return EFI_NOT_FOUND;
  *entries = CopyFor<Open>(AccountAt(__builtin_return_address(0)), interface->opens);
  if (*entries == nullptr) return EFI_OUT_OF_RESOURCES;
  *count = interface->opens.size();
  return EFI_SUCCESS;
}

}  // namespace

void StartProtocols(EFI_BOOT_SERVICES& services) {
  services.InstallProtocolInterface = Install;
  services.ReinstallProtocolInterface = Reinstall;
  services.UninstallProtocolInterface = Uninstall;
  services.InstallMultipleProtocolInterfaces = InstallMultiple;
  services.UninstallMultipleProtocolInterfaces = UninstallMultiple;
  services.HandleProtocol = HandleProtocol;
  services.OpenProtocol = OpenProtocol;
  services.CloseProtocol = CloseProtocol;
  services.OpenProtocolInformation = OpenProtocolInformation;
}

}  // namespace board
