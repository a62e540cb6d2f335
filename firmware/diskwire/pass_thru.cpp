#include "diskwire/pass_thru.h"

#include <algorithm>

#include "lib/base/served.h"
#include "lib/device_path/node.h"

namespace diskwire {
namespace {

using Protocol = EFI_EXT_SCSI_PASS_THRU_PROTOCOL;

constexpr UINT8 kOnlyTarget = 0;
// An id of these bytes begins an enumeration.
constexpr UINT8 kNoTarget = 0xFF;

const IScsiSessionSettings& SettingsOf(const ScsiChannel& channel) { return channel.session.GetAccount().Settings; }
UINT64 LunOf(const ScsiChannel& channel) { return std::bit_cast<UINT64>(SettingsOf(channel).BootLun); }

bool IsOurs(const ScsiChannel& channel, const UINT8* target, UINT64 lun) {
  return target != nullptr && *target == kOnlyTarget && lun == LunOf(channel);
}

bool BeginsEnumeration(const UINT8* target) {
  return std::ranges::count(std::span(target, TARGET_MAX_BYTES), kNoTarget) == TARGET_MAX_BYTES;
}

EFI_STATUS IScsiPtPassThru(ScsiChannel& channel, const UINT8* target, UINT64 lun, ScsiRequest* request,
                           EFI_EVENT /*event*/) {
  if (!IsOurs(channel, target, lun) || request == nullptr || request->Cdb == nullptr) return EFI_INVALID_PARAMETER;
  return channel.session.Execute(*request).Status();
}

EFI_STATUS IScsiPtGetNextTargetLun(ScsiChannel& channel, UINT8** target, UINT64* lun) {
  if (target == nullptr || *target == nullptr || lun == nullptr) return EFI_INVALID_PARAMETER;
  if (IsOurs(channel, *target, *lun)) return EFI_NOT_FOUND;
  if (!BeginsEnumeration(*target)) return EFI_INVALID_PARAMETER;
  **target = kOnlyTarget;
  *lun = LunOf(channel);
  return EFI_SUCCESS;
}

EFI_STATUS IScsiPtGetNextTarget(ScsiChannel& /*channel*/, UINT8** target) {
  if (target == nullptr || *target == nullptr) return EFI_INVALID_PARAMETER;
  if (!BeginsEnumeration(*target)) return **target == kOnlyTarget ? EFI_NOT_FOUND : EFI_INVALID_PARAMETER;
  **target = kOnlyTarget;
  return EFI_SUCCESS;
}

EFI_STATUS IScsiPtBuildDevicePath(ScsiChannel& channel, const UINT8* target, UINT64 lun,
                                  EFI_DEVICE_PATH_PROTOCOL** path) {
  // By the type of CHAP.
  constexpr UINT16 kLoginOptions[] = {ISCSI_LOGIN_OPTION_AUTHMETHOD_NON, ISCSI_LOGIN_OPTION_CHAP_UNI, 0};
  if (path == nullptr) return EFI_INVALID_PARAMETER;
  if (!IsOurs(channel, target, lun)) return EFI_NOT_FOUND;

  auto node = MakeNode<ISCSI_DEVICE_PATH>();
  node.LoginOption = kLoginOptions[channel.session.GetAccount().AuthConfig.CHAPType];
  node.Lun = lun;
  node.TargetPortalGroupTag = channel.session.TargetPortalGroupTag();
  Bytes bytes;
  TRY(AppendBytes(bytes, node, SettingsOf(channel).TargetName.View(), '\0'));
  WriteAt(bytes, offsetof(EFI_DEVICE_PATH_PROTOCOL, Length), static_cast<UINT16>(bytes.size()));
  *path = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(bytes.Release());
  return EFI_SUCCESS;
}

// Only the target's name is compared.
EFI_STATUS IScsiPtGetTargetLun(ScsiChannel& channel, const EFI_DEVICE_PATH_PROTOCOL* path, UINT8** target,
                               UINT64* lun) {
  if (path == nullptr || target == nullptr || *target == nullptr || lun == nullptr) return EFI_INVALID_PARAMETER;
  const Result<DeviceNodeView> node = DeviceNodeView::Of(path);
  if (!node || node->As<ISCSI_DEVICE_PATH>() == nullptr) return EFI_UNSUPPORTED;
  const Result<AsciiView> name = ByteReader(BytesAt(path, node->size()).subspan(sizeof(ISCSI_DEVICE_PATH))).ReadAscii();
  if (!name) return EFI_UNSUPPORTED;

  std::fill_n(*target, TARGET_MAX_BYTES, kNoTarget);
  **target = kOnlyTarget;
  if (*name != SettingsOf(channel).TargetName.View()) return EFI_UNSUPPORTED;
  *lun = LunOf(channel);
  return EFI_SUCCESS;
}

EFI_STATUS IScsiPtResetChannel(ScsiChannel& /*channel*/) { return EFI_UNSUPPORTED; }

EFI_STATUS IScsiPtResetTargetLun(ScsiChannel& /*channel*/, const UINT8* /*target*/, UINT64 /*lun*/) {
  return EFI_UNSUPPORTED;
}

}  // namespace

ScsiChannel::ScsiChannel(IScsiSessionRecord& served)
    : Protocol{.Mode = &mode,
               .PassThru = Member<IScsiPtPassThru>::Call,
               .GetNextTargetLun = Member<IScsiPtGetNextTargetLun>::Call,
               .BuildDevicePath = Member<IScsiPtBuildDevicePath>::Call,
               .GetTargetLun = Member<IScsiPtGetTargetLun>::Call,
               .ResetChannel = Member<IScsiPtResetChannel>::Call,
               .ResetTargetLun = Member<IScsiPtResetTargetLun>::Call,
               .GetNextTarget = Member<IScsiPtGetNextTarget>::Call},
      session(served),
      mode{.AdapterId = 2,
           .Attributes = EFI_EXT_SCSI_PASS_THRU_ATTRIBUTES_PHYSICAL | EFI_EXT_SCSI_PASS_THRU_ATTRIBUTES_LOGICAL,
           .IoAlign = 4} {}

}  // namespace diskwire
