/*
 * Keeps the iSCSI initiator name in one UEFI variable and offers it through the protocol and
 * through two typed helpers. The helpers call the protocol's own functions, so a name is checked
 * in the same way whoever sets it.
 */
#include "diskwire/settings/initiator_name.h"

#include "diskwire/settings/text_forms.h"
#include "lib/services/variable.h"

namespace diskwire {
namespace {

using Protocol = EFI_ISCSI_INITIATOR_NAME_PROTOCOL;

constexpr const CHAR16* kVariable = u"I_NAME";

EFI_STATUS EFIAPI IScsiInitiatorNameGet(Protocol* /*self*/, UINTN* size, void* buffer) {
  if (size == nullptr || buffer == nullptr) return EFI_INVALID_PARAMETER;
  return gRT->GetVariable(kVariable, &Protocol::kGuid, nullptr, size, buffer);
}

// The size counts the terminator. The caller's buffer is put into lower case.
EFI_STATUS EFIAPI IScsiInitiatorNameSet(Protocol* /*self*/, UINTN* size, void* buffer) {
  if (size == nullptr || buffer == nullptr || *size == 0) return EFI_INVALID_PARAMETER;
  if (*size > kNameSize) {
    *size = kNameSize;
    return EFI_INVALID_PARAMETER;
  }
  const std::span name(static_cast<CHAR8*>(buffer), *size);
  // The last byte is left out, being the terminator's place. "iqn.abc" passed with size 7 is
  // checked as "iqn.ab", and then refused because its last byte is 'c'.
  TRY(IScsiCheckIqnName(name.first(name.size() - 1)));
  if (name.back() != 0) return EFI_INVALID_PARAMETER;
  return WriteVariable(kVariable, Protocol::kGuid, kStoredBootVariable, BytesOf(name)).Status();
}

}  // namespace

constinit Protocol gInitiatorName = {.Get = IScsiInitiatorNameGet, .Set = IScsiInitiatorNameSet};

Result<TextField<kNameSize>> ReadInitiatorName() {
  TextField<kNameSize> name = {};
  UINTN size = kNameSize;
  TRY(gInitiatorName.Get(&gInitiatorName, &size, name.characters));
  // Get hands out the stored bytes unchecked, so a value that fills all 224 bytes without a
  // terminator is caught here.
  if (!name.IsTerminated() || name.View().empty()) return Error(EFI_INVALID_PARAMETER);
  return name;
}

// The name is taken by value because Set puts its buffer into lower case.
Result<void> WriteInitiatorName(TextField<kNameSize> name) {
  UINTN size = AsciiStrSize(name.View());
  return gInitiatorName.Set(&gInitiatorName, &size, name.characters);
}

}  // namespace diskwire
