#include "diskwire/pass_thru.h"

#include <algorithm>

#include "lib/device_path/node.h"

namespace diskwire {
namespace {

using Protocol = EFI_EXT_SCSI_PASS_THRU_PROTOCOL;

constexpr UINT8 kOnlyTarget = 0;
// An id of these bytes begins an enumeration.
constexpr UINT8 kNoTarget = 0xFF;

IScsiSessionRecord& SessionOf(Protocol* self) { return static_cast<ScsiChannel*>(self)->session; }
const IScsiSessionSettings& SettingsOf(Protocol* self) { return SessionOf(self).GetAccount().Settings; }
UINT64 LunOf(Protocol* self) { return std::bit_cast<UINT64>(SettingsOf(self).BootLun); }

bool IsOurs(Protocol* self, const UINT8* target, UINT64 lun) {
  return target != nullptr && *target == kOnlyTarget && lun == LunOf(self);
}

bool BeginsEnumeration(const UINT8* target) {
  return std::ranges::count(std::span(target, TARGET_MAX_BYTES), kNoTarget) == TARGET_MAX_BYTES;
}

EFI_STATUS EFIAPI IScsiPtPassThru(Protocol* self, const UINT8* target, UINT64 lun, ScsiRequest* request,
                                  EFI_EVENT /*event*/) {
  if (!IsOurs(self, target, lun) || request == nullptr || request->Cdb == nullptr) return EFI_INVALID_PARAMETER;
  return SessionOf(self).Execute(*request).Status();
}

EFI_STATUS EFIAPI IScsiPtGetNextTargetLun(Protocol* self, UINT8** target, UINT64* lun) {
  if (target == nullptr || *target == nullptr || lun == nullptr) return EFI_INVALID_PARAMETER;
  if (IsOurs(self, *target, *lun)) return EFI_NOT_FOUND;
  if (!BeginsEnumeration(*target)) return EFI_INVALID_PARAMETER;
  **target = kOnlyTarget;
  *lun = LunOf(self);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI IScsiPtGetNextTarget(Protocol* /*self*/, UINT8** target) {
  if (target == nullptr || *target == nullptr) return EFI_INVALID_PARAMETER;
  if (!BeginsEnumeration(*target)) return **target == kOnlyTarget ? EFI_NOT_FOUND : EFI_INVALID_PARAMETER;
  **target = kOnlyTarget;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI IScsiPtBuildDevicePath(Protocol* self, const UINT8* target, UINT64 lun,
                                         EFI_DEVICE_PATH_PROTOCOL** path) {
  // By the type of CHAP.
  constexpr UINT16 kLoginOptions[] = {ISCSI_LOGIN_OPTION_AUTHMETHOD_NON, ISCSI_LOGIN_OPTION_CHAP_UNI, 0};
  if (path == nullptr) return EFI_INVALID_PARAMETER;
  if (!IsOurs(self, target, lun)) return EFI_NOT_FOUND;

  auto node = MakeNode<ISCSI_DEVICE_PATH>();
  node.LoginOption = kLoginOptions[SessionOf(self).GetAccount().AuthConfig.CHAPType];
  node.Lun = lun;
  node.TargetPortalGroupTag = SessionOf(self).TargetPortalGroupTag();
  Bytes bytes;
  TRY(AppendBytes(bytes, node, SettingsOf(self).TargetName.View(), '\0'));
  WriteAt(bytes, offsetof(EFI_DEVICE_PATH_PROTOCOL, Length), static_cast<UINT16>(bytes.size()));
  *path = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(bytes.Release());
  return EFI_SUCCESS;
}

// Only the target's name is compared.
EFI_STATUS EFIAPI IScsiPtGetTargetLun(Protocol* self, const EFI_DEVICE_PATH_PROTOCOL* path, UINT8** target,
                                      UINT64* lun) {
  if (path == nullptr || target == nullptr || *target == nullptr || lun == nullptr) return EFI_INVALID_PARAMETER;
  const Result<DeviceNodeView> node = DeviceNodeView::Of(path);
  if (!node || node->As<ISCSI_DEVICE_PATH>() == nullptr) return EFI_UNSUPPORTED;
  const Result<AsciiView> name = ByteReader(BytesAt(path, node->size()).subspan(sizeof(ISCSI_DEVICE_PATH))).ReadAscii();
  if (!name) return EFI_UNSUPPORTED;

  std::fill_n(*target, TARGET_MAX_BYTES, kNoTarget);
  **target = kOnlyTarget;
  if (*name != SettingsOf(self).TargetName.View()) return EFI_UNSUPPORTED;
  *lun = LunOf(self);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI IScsiPtResetChannel(Protocol* /*self*/) { return EFI_UNSUPPORTED; }

EFI_STATUS EFIAPI IScsiPtResetTargetLun(Protocol* /*self*/, const UINT8* /*target*/, UINT64 /*lun*/) {
  return EFI_UNSUPPORTED;
}

}  // namespace

ScsiChannel::ScsiChannel(IScsiSessionRecord& served)
    : Protocol{.Mode = &mode,
               .PassThru = IScsiPtPassThru,
               .GetNextTargetLun = IScsiPtGetNextTargetLun,
               .BuildDevicePath = IScsiPtBuildDevicePath,
               .GetTargetLun = IScsiPtGetTargetLun,
               .ResetChannel = IScsiPtResetChannel,
               .ResetTargetLun = IScsiPtResetTargetLun,
               .GetNextTarget = IScsiPtGetNextTarget},
      session(served),
      mode{.AdapterId = 2,
           .Attributes = EFI_EXT_SCSI_PASS_THRU_ATTRIBUTES_PHYSICAL | EFI_EXT_SCSI_PASS_THRU_ATTRIBUTES_LOGICAL,
           .IoAlign = 4} {}

}  // namespace diskwire
