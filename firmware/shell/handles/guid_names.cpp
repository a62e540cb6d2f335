#include "shell/handles/guid_names.h"

#include "lib/services/collation.h"
#include "shell/handles/guid_table.h"
#include "shell/handles/index.h"

namespace shell {
namespace {

struct RegisteredName {
  EFI_GUID guid;
  String name;
};

constinit Vector<RegisteredName> gDynamicGuidNames;

const GUID_NAME_ROW* FindBuiltIn(auto matches) {
  for (const std::span<const GUID_NAME_ROW> table : {kEmulationGuidNameTable, kGuidNameTable}) {
    for (const GUID_NAME_ROW& row : table) {
      if (matches(row)) return &row;
    }
  }
  return nullptr;
}

const GUID_NAME_ROW* HandleParsingFindGuidRow(const EFI_GUID& guid) {
  return FindBuiltIn([&guid](const GUID_NAME_ROW& row) { return row.Guid == guid; });
}

const RegisteredName* FindRegistered(const EFI_GUID& guid) {
  return gDynamicGuidNames.FindIf([&guid](const RegisteredName& row) { return row.guid == guid; });
}

}  // namespace

Result<String> HandleParsingGuidToName(const EFI_GUID& guid) {
  if (const GUID_NAME_ROW* row = HandleParsingFindGuidRow(guid)) return ToUcs2(row->Name);
  const RegisteredName* registered = FindRegistered(guid);
  return String::Copy(registered != nullptr ? registered->name.View() : kUnknownGuidName);
}

Result<EFI_GUID> HandleParsingNameToGuid(TextView name) {
  if (FitsInBytes(name)) {
    const AsciiString ascii = TRY(ToAscii(name));
    const GUID_NAME_ROW* found =
        FindBuiltIn([&ascii](const GUID_NAME_ROW& row) { return EqualsNoCase(row.Name, ascii); });
    if (found != nullptr) return found->Guid;
  }
  const String terminated = TRY(String::Copy(name));
  for (const RegisteredName& row : gDynamicGuidNames) {
    if (CompareStringsNoCase(row.name, terminated) == 0) return row.guid;
  }
  return Error(EFI_NOT_FOUND);
}

Result<void> HandleParsingRegisterGuidName(const EFI_GUID& guid, TextView name) {
  if (HandleParsingFindGuidRow(guid) != nullptr || FindRegistered(guid) != nullptr) return Error(EFI_ACCESS_DENIED);
  String copy = TRY(String::Copy(name));
  return gDynamicGuidNames.Append({guid, std::move(copy)});
}

void HandleParsingDestructor() {
  gDynamicGuidNames = {};
  FreeHandleIndex();
}

}  // namespace shell
