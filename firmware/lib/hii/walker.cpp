#include "lib/hii/walker.h"

bool IfrOpcode::IsFormSet(const EFI_GUID& guid) const {
  // The oldest form sets end before their flags.
  return Code() == EFI_IFR_FORM_SET_OP && Span().size() >= offsetof(EFI_IFR_FORM_SET, Flags) &&
         BytesEqual(Span().subspan(offsetof(EFI_IFR_FORM_SET, Guid), sizeof(guid)), BytesOf(guid));
}

bool IfrOpcode::IsFormSetOfClass(const EFI_GUID& class_guid) const {
  constexpr UINT8 kClassCountMask = 0x03;
  const auto* form_set = As<EFI_IFR_FORM_SET>(EFI_IFR_FORM_SET_OP);
  if (form_set == nullptr) return false;
  ByteReader classes(Span().subspan(sizeof(*form_set)));
  for (int left = form_set->Flags & kClassCountMask; left > 0; --left) {
    if (const auto guid = classes.Read<EFI_GUID>(); guid && *guid == class_guid) return true;
  }
  return false;
}

Result<HiiPackages> HiiPackagesOf(ByteSpan bytes) {
  constexpr size_t kHeaderSize = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  if (bytes.size() < kHeaderSize) return Error(EFI_INVALID_PARAMETER);
  const size_t length = reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(bytes.data())->PackageLength;
  if (length < kHeaderSize || length > bytes.size()) return Error(EFI_INVALID_PARAMETER);
  return HiiPackages::Parse(bytes.first(length).subspan(kHeaderSize));
}
