// The firmware images that a device lets others update.

#include "lib/base/bytes.h"
#include "lib/base/probe.h"
#include "shell/dumps/long_forms.h"
#include "uefi/firmware_management.h"

namespace shell::dumps {
namespace {

using Descriptor = EFI_FIRMWARE_IMAGE_DESCRIPTOR;

// How much of a descriptor a version has.
constexpr size_t SizeOfVersion(UINT32 version) {
  if (version == 1) return offsetof(Descriptor, LowestSupportedImageVersion);
  return version == 2 ? offsetof(Descriptor, LastAttemptVersion) : sizeof(Descriptor);
}

// As many of the descriptors as lie wholly within the bytes.
Result<Vector<Descriptor>> ReadDescriptors(ByteSpan bytes, UINT32 version, size_t count, size_t stride) {
  const size_t size = SizeOfVersion(version);
  Vector<Descriptor> descriptors;
  while (descriptors.size() < count && size <= stride && size <= bytes.size()) {
    TRY(descriptors.Append({}));
    __builtin_memcpy(&descriptors.back(), bytes.data(), size);
    bytes = bytes.subspan(stride < bytes.size() ? stride : bytes.size());
  }
  return descriptors;
}

Result<String> AttributesText(const Descriptor& image) {
  // From the lowest bit up.
  static constexpr const CHAR8* kNames[] = {"IMAGE_UPDATABLE", "RESET_REQUIRED", "AUTHENTICATION_REQUIRED", "IN_USE",
                                            "UEFI_IMAGE"};
  if (image.AttributesSupported == 0) return String::Copy(u"None");
  String text = TRY(String::Copy(u"("));
  for (size_t bit = 0; bit < std::size(kNames); ++bit) {
    if ((image.AttributesSetting >> bit & 1) != 0) TRY(StrAppendFormat(text, u" IMAGE_ATTRIBUTE_%a", kNames[bit]));
  }
  TRY(text.Append(u" )"));
  return text;
}

Result<void> DumpImage(String& text, size_t number, const Descriptor& image, UINT32 version) {
  const String attributes = TRY(AttributesText(image));
  TRY(AppendMessage(text, msg::kFirmwareImage, number, image.ImageIndex, image.ImageTypeId, image.ImageId,
                    image.ImageIdName, image.Version, image.VersionName, image.Size, image.AttributesSupported,
                    attributes, image.Compatibilities));
  if (version == 1) return {};
  TRY(AppendMessage(text, msg::kLowestVersion, image.LowestSupportedImageVersion));
  if (version == 2) return {};
  return AppendMessage(text, msg::kLastAttempt, image.LastAttemptVersion, image.LastAttemptStatus,
                       image.HardwareInstance);
}

bool RepeatsAnId(const Vector<Descriptor>& images) {
  if (images.FindIf([](const Descriptor& image) { return image.ImageIndex != 0; }) == nullptr) return false;
  for (const Descriptor& image : images) {
    if (images.FindIf([&image](const Descriptor& other) { return other.ImageId == image.ImageId; }) != &image)
      return true;
  }
  return false;
}

}  // namespace

Result<void> DumpFirmwareManagement(String& text, EFI_HANDLE handle) {
  auto* device = TRY(InstanceOn<EFI_FIRMWARE_MANAGEMENT_PROTOCOL>(handle));
  UINT32 version = 0;
  UINT8 count = 0;
  UINTN stride = 0;
  UINT32 package_version = 0;
  Owned<CHAR16> package_name;
  const Bytes bytes = TRY(ProbeAndFetch(
      [&](UINTN* size, UINT8* buffer) {
        return device->GetImageInfo(device, size, reinterpret_cast<Descriptor*>(buffer), &version, &count, &stride,
                                    &package_version, package_name.Out());
      },
      1));
  if (version > EFI_FIRMWARE_IMAGE_DESCRIPTOR_VERSION || bytes.empty()) return Error(EFI_UNSUPPORTED);

  TRY(AppendMessage(text, msg::kFirmwareHeader, bytes.size(), version, count, stride, package_version,
                    package_name.Get()));
  const Vector<Descriptor> images = TRY(ReadDescriptors(bytes, version, count, stride));
  for (size_t i = 0; i < images.size(); ++i) TRY(DumpImage(text, i, images[i], version));
  return RepeatsAnId(images) ? AppendMessage(text, msg::kIdNotUnique) : Result<void>();
}

}  // namespace shell::dumps
