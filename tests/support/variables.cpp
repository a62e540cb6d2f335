/*
 * Replaces the runtime services with a table whose variable functions work on a map in the test's
 * own object. The constructor points gRT at that table and `current` at the object, through which
 * the plain functions find their data; the destructor undoes both, so one object can be in use at
 * a time. Variables are keyed by name alone, and the vendor is stored beside the data.
 */
#include "tests/support/variables.h"

#include <cstring>
#include <utility>

namespace {

FakeVariables* current = nullptr;

// The needed size is always written to *room, and the old value decides the outcome: with room for
// 2 bytes and 4 to deliver, *room becomes 4 and nothing is copied.
EFI_STATUS Deliver(const void* data, size_t size, void* buffer, UINTN* room) {
  if (std::exchange(*room, size) < size) return EFI_BUFFER_TOO_SMALL;
  std::memcpy(buffer, data, size);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Get(const CHAR16* name, const EFI_GUID* vendor, UINT32* attributes, UINTN* size, void* data) {
  const auto found = current->stored.find(name);
  if (found == current->stored.end() || found->second.vendor != *vendor) return EFI_NOT_FOUND;
  if (attributes != nullptr) *attributes = found->second.attributes;
  return Deliver(found->second.data.data(), found->second.data.size(), data, size);
}

// From the last name to the first, so that nothing comes out sorted by luck.
EFI_STATUS EFIAPI GetNextName(UINTN* size, CHAR16* name, EFI_GUID* vendor) {
  // An empty name starts the walk at the end, and each call steps back by one. In an empty store
  // the end is also the beginning, so the first call already gives EFI_NOT_FOUND.
  auto next = name[0] == 0 ? current->stored.end() : current->stored.find(name);
  if (next == current->stored.begin()) return EFI_NOT_FOUND;
  --next;
  *vendor = next->second.vendor;
  // The size is in bytes and includes the terminating null.
  return Deliver(next->first.c_str(), (next->first.size() + 1) * sizeof(CHAR16), name, size);
}

EFI_STATUS EFIAPI Set(const CHAR16* name, const EFI_GUID* vendor, UINT32 attributes, UINTN size, const void* data) {
  if (current->protected_names.contains(name)) return EFI_WRITE_PROTECTED;
  const auto found = current->stored.find(name);
  // An existing variable can't change its attributes; zero is let through because it means
  // deletion below.
  if (found != current->stored.end() && attributes != 0 && attributes != found->second.attributes) {
    return EFI_INVALID_PARAMETER;
  }
  if (size == 0 || attributes == 0) return current->stored.erase(name) != 0 ? EFI_SUCCESS : EFI_NOT_FOUND;
  const auto* bytes = static_cast<const uint8_t*>(data);
  current->stored[name] = {{bytes, bytes + size}, attributes, *vendor};
  return EFI_SUCCESS;
}

}  // namespace

FakeVariables::FakeVariables() : previous_(std::exchange(gRT, &services_)) {
  services_.GetVariable = Get;
  services_.GetNextVariableName = GetNextName;
  services_.SetVariable = Set;
  current = this;
}

FakeVariables::~FakeVariables() {
  gRT = previous_;
  current = nullptr;
}
