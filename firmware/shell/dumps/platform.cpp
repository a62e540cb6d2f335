// Loaded images and PCI root bridges.

#include "lib/base/bytes.h"
#include "shell/dumps/long_forms.h"
#include "uefi/loaded_image.h"
#include "uefi/pci_root_bridge_io.h"

namespace shell::dumps {
namespace {

Result<String> HandleParsingMemoryTypeName(EFI_MEMORY_TYPE type) {
  static constexpr const CHAR8* kNames[] = {"EfiReservedMemoryType",
                                            "EfiLoaderCode",
                                            "EfiLoaderData",
                                            "EfiBootServicesCode",
                                            "EfiBootServicesData",
                                            "EfiRuntimeServicesCode",
                                            "EfiRuntimeServicesData",
                                            "EfiConventionalMemory",
                                            "EfiUnusableMemory",
                                            "EfiACPIReclaimMemory",
                                            "EfiACPIMemoryNVS",
                                            "EfiMemoryMappedIO",
                                            "EfiMemoryMappedIOPortSpace",
                                            "EfiPalCode",
                                            nullptr,
                                            "EfiMaxMemoryType"};
  const CHAR8* name = type < std::size(kNames) ? kNames[type] : nullptr;
  return name != nullptr ? Format(u"%a", name) : Format(u"0x%x", type);
}

Result<void> DumpRange(String& text, const EFI_ACPI_ADDRESS_SPACE_DESCRIPTOR& range) {
  static constexpr EFI_STRING_ID kLabels[] = {msg::kMemoryRange, msg::kIoRange, msg::kBusRange};
  if (range.ResType < std::size(kLabels)) TRY(AppendMessage(text, kLabels[range.ResType]));
  return StrAppendFormat(text, u"%%H%02x    %016lx  %016lx  %02x%%N\r\n", range.SpecificFlag,
                         UINT64{range.AddrRangeMin}, UINT64{range.AddrRangeMax}, UINT64{range.AddrSpaceGranularity});
}

}  // namespace

Result<void> DumpLoadedImage(String& text, EFI_HANDLE handle) {
  const auto& image = *TRY(InstanceOn<EFI_LOADED_IMAGE_PROTOCOL>(handle));
  // Load options are any bytes, with neither a terminator nor alignment.
  const bool has_options = image.LoadOptions != nullptr;
  const String options = TRY(StringFromBytes(BytesAt(image.LoadOptions, has_options ? image.LoadOptionsSize : 0)));
  const String code_type = TRY(HandleParsingMemoryTypeName(image.ImageCodeType));
  const String data_type = TRY(HandleParsingMemoryTypeName(image.ImageDataType));
  return AppendMessage(text, msg::kLoadedImage, image.Revision, image.ParentHandle, image.SystemTable,
                       image.DeviceHandle, image.FilePath, image.LoadOptionsSize,
                       has_options ? options.CStr() : nullptr, image.ImageBase, image.ImageSize, code_type, data_type,
                       reinterpret_cast<UINTN>(image.Unload));
}

Result<void> DumpRootBridge(String& text, EFI_HANDLE handle) {
  auto* bridge = TRY(InstanceOn<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL>(handle));
  TRY(text.Append(u"\r\n"));
  TRY(AppendMessage(text, msg::kBridgeParent, bridge->ParentHandle));
  TRY(AppendMessage(text, msg::kBridgeSegment, bridge->SegmentNumber));
  UINT64 supports = 0;
  UINT64 attributes = 0;
  if (!EFI_ERROR(bridge->GetAttributes(bridge, &supports, &attributes))) {
    TRY(AppendMessage(text, msg::kBridgeAttributes, attributes));
    TRY(AppendMessage(text, msg::kBridgeSupports, supports));
  }
  void* resources = nullptr;
  if (EFI_ERROR(bridge->Configuration(bridge, &resources)) || resources == nullptr) return {};
  TRY(AppendMessage(text, msg::kRangesHeader));
  const auto* range = static_cast<const EFI_ACPI_ADDRESS_SPACE_DESCRIPTOR*>(resources);
  for (; range->Desc == ACPI_ADDRESS_SPACE_DESCRIPTOR; ++range) TRY(DumpRange(text, *range));
  return {};
}

}  // namespace shell::dumps
