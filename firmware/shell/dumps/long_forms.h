// The long text of each protocol. An instance comes from any driver, so its sizes and null pointers are checked.
#pragma once

#include "lib/base/format.h"
#include "shell/dumps/messages.h"

namespace shell::dumps {

Result<void> AppendMessageV(String& text, EFI_STRING_ID id, FormatArguments arguments);
Result<void> AppendMessage(String& text, EFI_STRING_ID id, const auto&... arguments) {
  return AppendMessageV(text, id, PACK(arguments));
}

Result<void> DumpLoadedImage(String& text, EFI_HANDLE handle);
Result<void> DumpTextOutput(String& text, EFI_HANDLE handle);
Result<void> DumpGraphicsOutput(String& text, EFI_HANDLE handle);
Result<void> DumpEdidDiscovered(String& text, EFI_HANDLE handle);
Result<void> DumpEdidActive(String& text, EFI_HANDLE handle);
Result<void> DumpRootBridge(String& text, EFI_HANDLE handle);
Result<void> DumpFirmwareManagement(String& text, EFI_HANDLE handle);
Result<void> DumpAdapterInformation(String& text, EFI_HANDLE handle);

// The protocol's instance, which a handle may carry as null.
Result<void*> InterfaceOn(EFI_HANDLE handle, const EFI_GUID& protocol);
template <typename Protocol>
Result<Protocol*> InstanceOn(EFI_HANDLE handle) {
  return static_cast<Protocol*>(TRY(InterfaceOn(handle, Protocol::kGuid)));
}

}  // namespace shell::dumps
