// What an adapter tells of itself.

#include "lib/base/bytes.h"
#include "shell/dumps/long_forms.h"
#include "shell/handles/guid_names.h"
#include "uefi/adapter_information.h"

namespace shell::dumps {
namespace {

struct InformationType {
  EFI_GUID guid;
  TextView name;
  EFI_STRING_ID message;
  size_t size;  // of what the message shows
};

constexpr InformationType kTypes[] = {
    {EFI_ADAPTER_INFO_MEDIA_STATE_GUID, u"gEfiAdapterInfoMediaStateGuid", msg::kMediaState, sizeof(EFI_STATUS)},
    {EFI_ADAPTER_INFO_NETWORK_BOOT_GUID, u"gEfiAdapterInfoNetworkBootGuid", msg::kNetworkBoot, 8},
    {EFI_ADAPTER_INFO_SAN_MAC_ADDRESS_GUID, u"gEfiAdapterInfoSanMacAddressGuid", msg::kSanMacAddress, 6},
    {EFI_ADAPTER_INFO_UNDI_IPV6_SUPPORT_GUID, u"gEfiAdapterInfoUndiIpv6SupportGuid", msg::kUndiIpv6, sizeof(BOOLEAN)},
};

const InformationType* FindType(const EFI_GUID& guid) {
  for (const InformationType& type : kTypes) {
    if (type.guid == guid) return &type;
  }
  return nullptr;
}

Result<void> DumpBlock(String& text, const InformationType& type, ByteSpan block) {
  if (block.size() < type.size) return AppendMessage(text, msg::kNoInformation, EFI_BAD_BUFFER_SIZE);
  if (type.message == msg::kMediaState) {
    const auto state = TRY(ReadAt<EFI_STATUS>(block));
    return AppendMessage(text, type.message, state, state);
  }
  // The other messages show one byte after the other.
  Vector<FormatArgument> bytes;
  for (const UINT8 byte : block.first(type.size)) TRY(bytes.Append(byte));
  return AppendMessageV(text, type.message, bytes);
}

Result<void> DumpType(String& text, EFI_ADAPTER_INFORMATION_PROTOCOL& adapter, const EFI_GUID& guid) {
  const InformationType* type = FindType(guid);
  const String name = TRY(type != nullptr ? String::Copy(type->name) : HandleParsingGuidToName(guid));
  if (name == kUnknownGuidName) return AppendMessage(text, msg::kTypeName, u"UnknownInfoType");
  TRY(AppendMessage(text, msg::kTypeName, name));

  void* answer = nullptr;
  UINTN size = 0;
  const EFI_STATUS status = adapter.GetInformation(&adapter, &guid, &answer, &size);
  if (EFI_ERROR(status)) return AppendMessage(text, msg::kNoInformation, status);
  const Bytes block = Bytes::Adopt(static_cast<UINT8*>(answer), size);
  return type != nullptr ? DumpBlock(text, *type, block) : AppendMessage(text, msg::kUnknownType, guid);
}

}  // namespace

Result<void> DumpAdapterInformation(String& text, EFI_HANDLE handle) {
  auto& adapter = *TRY(InstanceOn<EFI_ADAPTER_INFORMATION_PROTOCOL>(handle));
  EFI_GUID* answer = nullptr;
  UINTN count = 0;
  const EFI_STATUS status = adapter.GetSupportedTypes(&adapter, &answer, &count);
  if (EFI_ERROR(status)) return AppendMessage(text, msg::kNoTypes, status);
  const auto types = Vector<EFI_GUID>::Adopt(answer, count);
  TRY(AppendMessage(text, msg::kTypes));
  for (size_t i = 0; i < types.size(); ++i) {
    TRY(AppendMessage(text, msg::kTypeGuid, i + 1, types[i]));
    TRY(DumpType(text, adapter, types[i]));
  }
  return {};
}

}  // namespace shell::dumps
