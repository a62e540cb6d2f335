/*
 * Puts awkward protocol instances on a single new handle, so that whoever describes them meets odd
 * sizes, null pointers, failing calls and values out of range. PublishSpecimens creates the handle
 * with the first instance and hands it on to each later call. The instances live at namespace
 * scope because Publish is given their addresses and not copies. Their callbacks answer from the
 * same static data, and what they allocate comes from the pool.
 */
#include "sample_bus.h"
#include "uefi/adapter_information.h"
#include "uefi/driver_model.h"
#include "uefi/firmware_management.h"
#include "uefi/graphics.h"
#include "uefi/loaded_image.h"

namespace {

// For an array, T is the whole array type, so callers dereference the result once to get a pointer
// to the first element: PoolCopy(u"pack") copies 10 bytes, terminator included.
template <typename T>
T* PoolCopy(const T& value) {
  return static_cast<T*>(PoolAllocCopy(sizeof(value), &value));
}

// Its options have no terminator, and its memory types no names.
constinit CHAR16 gOptions[] = {u'o', u'p', u't'};
// The size is 6 bytes for three characters, so only LoadOptionsSize tells a reader where the text
// ends. ImageSize needs more than 32 bits.
constexpr EFI_LOADED_IMAGE_PROTOCOL kImage = {.LoadOptionsSize = sizeof(gOptions),
                                              .LoadOptions = gOptions,
                                              .ImageSize = 0x123456789,
                                              .ImageCodeType = EFI_MEMORY_TYPE{14},
                                              .ImageDataType = EFI_MEMORY_TYPE{0x80000000}};

constinit EFI_GRAPHICS_OUTPUT_MODE_INFORMATION gModeInformation = {
    0, 640, 480, EFI_GRAPHICS_PIXEL_FORMAT{9}, {1, 2, 4, 0}, 640};
// Two modes, of which number 1 is current, and a frame buffer of no size whose base doesn't fit in
// 32 bits.
constinit EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE gMode = {2, 1, &gModeInformation, sizeof(gModeInformation), 0x100000000, 0};

EFI_STATUS EFIAPI QueryMode(EFI_GRAPHICS_OUTPUT_PROTOCOL*, UINT32 number, UINTN* size,
                            EFI_GRAPHICS_OUTPUT_MODE_INFORMATION** information) {
  // Mode 0 is within the count of modes but fails, so a listing has to carry on to mode 1.
  if (number == 0) return EFI_DEVICE_ERROR;
  *size = sizeof(gModeInformation);
  *information = PoolCopy(gModeInformation);
  return EFI_SUCCESS;
}

constexpr EFI_GRAPHICS_OUTPUT_PROTOCOL kGraphics = {.QueryMode = QueryMode, .Mode = &gMode};

constinit UINT8 gEdid[] = {0, '%', 'H'};
constexpr EFI_EDID_DISCOVERED_PROTOCOL kDiscovered = {sizeof(gEdid), gEdid};
// Claims 128 bytes but has no data, so the size alone doesn't show that there is a block to read.
constexpr EFI_EDID_ACTIVE_PROTOCOL kActive = {128, nullptr};

constexpr EFI_DRIVER_SUPPORTED_EFI_VERSION_PROTOCOL kVersion = {sizeof(kVersion), 0x2003C};

// Two descriptors of version 2 that lie further apart than that version's size, and are counted as three.
EFI_STATUS EFIAPI GetImageInfo(EFI_FIRMWARE_MANAGEMENT_PROTOCOL*, UINTN* size, EFI_FIRMWARE_IMAGE_DESCRIPTOR* images,
                               UINT32* version, UINT8* count, UINTN* stride, UINT32* package, CHAR16** package_name) {
  // The needed size is stored whatever the outcome, and the caller's old size is what gets
  // compared. A first call with 0 thus learns how much to allocate.
  if (std::exchange(*size, 2 * sizeof(*images)) < 2 * sizeof(*images)) return EFI_BUFFER_TOO_SMALL;
  images[0] = {.ImageIndex = 1, .ImageId = 7, .ImageIdName = u"first"};
  // Shares its ImageId with the first, and its setting 9 has bit 3 on, which the supported mask 1
  // lacks.
  images[1] = {
      .ImageIndex = 2, .ImageId = 7, .ImageIdName = u"second", .AttributesSupported = 1, .AttributesSetting = 9};
  *version = 2;
  *count = 3;
  *stride = sizeof(*images);
  *package = 5;
  *package_name = *PoolCopy(u"pack");
  return EFI_SUCCESS;
}

constexpr EFI_FIRMWARE_MANAGEMENT_PROTOCOL kFirmware = {.GetImageInfo = GetImageInfo};

EFI_STATUS EFIAPI GetSupportedTypes(EFI_ADAPTER_INFORMATION_PROTOCOL*, EFI_GUID** types, UINTN* count) {
  // The last two aren't kinds of adapter information: one is a protocol's GUID and the other is
  // all zeros.
  static constexpr EFI_GUID kTypes[] = {EFI_ADAPTER_INFO_MEDIA_STATE_GUID,
                                        EFI_ADAPTER_INFO_SAN_MAC_ADDRESS_GUID,
                                        EFI_ADAPTER_INFO_NETWORK_BOOT_GUID,
                                        EFI_LOADED_IMAGE_PROTOCOL_GUID,
                                        {}};
  *types = *PoolCopy(kTypes);
  *count = std::size(kTypes);
  return EFI_SUCCESS;
}

// The block about network booting is cut short.
EFI_STATUS EFIAPI GetInformation(EFI_ADAPTER_INFORMATION_PROTOCOL*, const EFI_GUID* type, void** block, UINTN* size) {
  *size = *type == EFI_ADAPTER_INFO_NETWORK_BOOT_GUID ? 1 : sizeof(EFI_STATUS);
  // A size of 1 copies just the lowest byte of this status.
  constexpr EFI_STATUS kNoMedia = EFI_NO_MEDIA;
  *block = PoolAllocCopy(*size, &kNoMedia);
  return EFI_SUCCESS;
}

constexpr EFI_ADAPTER_INFORMATION_PROTOCOL kAdapter = {GetInformation, nullptr, GetSupportedTypes};

}  // namespace

Result<void> PublishSpecimens() {
  EFI_HANDLE handle = TRY(Publish(nullptr, kImage));
  // The protocol is present, but its interface is null.
  TRY(Publish(handle, EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID, nullptr));
  TRY(Publish(handle, kGraphics));
  TRY(Publish(handle, kDiscovered));
  TRY(Publish(handle, kActive));
  TRY(Publish(handle, kVersion));
  TRY(Publish(handle, kFirmware));
  return Publish(handle, kAdapter).Status();
}
