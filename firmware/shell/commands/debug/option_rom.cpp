#include "shell/commands/debug/option_rom.h"

#include "uefi/pci_option_rom.h"
#include "uefi/pe_image.h"

namespace shell::debug1 {
namespace {

RomImage DriverIn(ByteSpan image, const EFI_PCI_EXPANSION_ROM_HEADER& header, const PCI_DATA_STRUCTURE& data) {
  const size_t end = header.InitializationSize * PCI_EXPANSION_ROM_UNIT;
  const bool is_driver = data.CodeType == PCI_CODE_TYPE_EFI_IMAGE &&
                         header.EfiSignature == EFI_PCI_EXPANSION_ROM_HEADER_EFISIGNATURE &&
                         (header.EfiSubsystem == EFI_IMAGE_SUBSYSTEM_EFI_BOOT_SERVICE_DRIVER ||
                          header.EfiSubsystem == EFI_IMAGE_SUBSYSTEM_EFI_RUNTIME_DRIVER);
  if (!is_driver || end > image.size() || header.EfiImageHeaderOffset >= end ||
      header.CompressionType > EFI_PCI_EXPANSION_ROM_HEADER_COMPRESSED) {
    return {};
  }
  return {image.first(end).subspan(header.EfiImageHeaderOffset),
          header.CompressionType == EFI_PCI_EXPANSION_ROM_HEADER_COMPRESSED};
}

}  // namespace

Result<std::optional<RomImage>> OptionRomReader::Next() {
  constexpr std::optional<RomImage> kNone;
  if (std::exchange(is_done_, true)) return kNone;
  const Result<EFI_PCI_EXPANSION_ROM_HEADER> header = ReadAt<EFI_PCI_EXPANSION_ROM_HEADER>(rest_);
  if (!header || header->Signature != PCI_EXPANSION_ROM_HEADER_SIGNATURE) return Error(EFI_VOLUME_CORRUPTED);
  if (header->PcirOffset == 0 || header->PcirOffset % alignof(PCI_DATA_STRUCTURE) != 0) return kNone;
  const Result<PCI_DATA_STRUCTURE> data = ReadAt<PCI_DATA_STRUCTURE>(rest_, header->PcirOffset);
  if (!data || data->Signature != PCI_DATA_STRUCTURE_SIGNATURE) return kNone;
  const size_t size = data->ImageLength * PCI_EXPANSION_ROM_UNIT;
  if (size == 0) return Error(EFI_VOLUME_CORRUPTED);
  if (size > rest_.size()) return kNone;

  const RomImage image = DriverIn(rest_.first(size), *header, *data);
  rest_ = rest_.subspan(size);
  is_done_ = (data->Indicator & PCI_INDICATOR_LAST_IMAGE) != 0 || rest_.empty();
  return std::optional(image);
}

}  // namespace shell::debug1
