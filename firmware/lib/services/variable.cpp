#include "lib/services/variable.h"

#include "lib/base/probe.h"

Result<VariableContents> ReadVariableWithAttributes(const CHAR16* name, const EFI_GUID& vendor) {
  UINT32 attributes = 0;
  Bytes data = TRY(ProbeAndFetch(
      [&](UINTN* size, UINT8* buffer) { return gRT->GetVariable(name, &vendor, &attributes, size, buffer); }));
  return VariableContents{std::move(data), attributes};
}

Result<Bytes> ReadVariable(const CHAR16* name, const EFI_GUID& vendor) {
  return TRY(ReadVariableWithAttributes(name, vendor)).data;
}

bool VariableExists(const CHAR16* name, const EFI_GUID& vendor) {
  UINTN size = 0;
  return gRT->GetVariable(name, &vendor, nullptr, &size, nullptr) == EFI_BUFFER_TOO_SMALL;
}

Result<void> WriteVariable(const CHAR16* name, const EFI_GUID& vendor, UINT32 attributes, ByteSpan data) {
  return gRT->SetVariable(name, &vendor, attributes, data.size(), data.data());
}

Result<void> DeleteVariable(const CHAR16* name, const EFI_GUID& vendor) { return WriteVariable(name, vendor, 0, {}); }

Result<Vector<VariableName>> ListVariables() {
  constexpr size_t kUsualNameLength = 64;
  Vector<VariableName> names;
  // Each call replaces the previous name in this buffer, so it grows in place.
  Vector<CHAR16> name = TRY(Vector<CHAR16>::WithSize(kUsualNameLength));
  EFI_GUID vendor = {};
  while (true) {
    UINTN size = name.size() * sizeof(CHAR16);
    EFI_STATUS status = gRT->GetNextVariableName(&size, name.data(), &vendor);
    if (status == EFI_BUFFER_TOO_SMALL) {
      TRY(name.Resize(name.size() + size / sizeof(CHAR16)));
      status = gRT->GetNextVariableName(&size, name.data(), &vendor);
    }
    if (status == EFI_NOT_FOUND) return names;
    TRY(status);
    TRY(names.Append({TRY(StringFromBytes(BytesOf(name))), vendor}));
  }
}
