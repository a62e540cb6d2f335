// The forms of the boot maintenance manager. The reference that leads to a form has the form's id as its own.
#pragma once

#include <optional>

#include "bootvane/maintenance/storage.h"
#include "bootvane/messages.h"
#include "lib/base/bytes.h"

namespace bootvane {

enum BmmForm : EFI_FORM_ID {
  kMainForm = 0x1001,
  kBootDeleteForm = 0x1003,
  kBootOrderForm = 0x1004,
  kDriverAddForm = 0x1005,
  kDriverDeleteForm = 0x1006,
  kDriverOrderForm = 0x1007,
  kConsoleOptionsForm = 0x1008,
  kConInForm = 0x1009,
  kConOutForm = 0x100A,
  kErrOutForm = 0x100B,
  kBootNextForm = 0x1011,
  kTimeoutForm = 0x1012,
  kBootOptionsForm = 0x1014,
  kDriverOptionsForm = 0x1015,
  kComListForm = 0x1017,
  kComAttributeForm = 0x1018,
  // One for each of BmmData::LegacyOrder.
  kFirstLegacyForm = 0x1019,
  kConModeForm = 0x1021,
};

inline constexpr UINT16 kLegacyLinksLabel = 0x1016;
inline constexpr EFI_STRING_ID kLegacyFormTitles[kLegacyTypes] = {
    msg::kLegacyFloppyOrder, msg::kLegacyHddOrder, msg::kLegacyCdOrder, msg::kLegacyNetOrder, msg::kLegacyBevOrder};

// These three lead to forms that don't exist: the browser returns, and the file explorer takes over.
inline constexpr EFI_QUESTION_ID kAddBootOptionKey = 0x1002;
inline constexpr EFI_QUESTION_ID kAddDriverOptionKey = 0x100E;
inline constexpr EFI_QUESTION_ID kBootFromFileKey = 0x110D;

inline constexpr EFI_QUESTION_ID kResetKey = 0x1013;
inline constexpr EFI_QUESTION_ID kCommitKey = 0x110B;
inline constexpr EFI_QUESTION_ID kDiscardKey = 0x110C;
// A question that has a field of the storage has this id plus the field's offset.
inline constexpr EFI_QUESTION_ID kFirstFieldKey = 0x1200;
inline constexpr EFI_QUESTION_ID kFirstTerminalKey = 0x5000;

// Which of `count` ids in a row this one is, if any.
constexpr std::optional<size_t> IndexAmong(size_t id, size_t first, size_t count) {
  return id >= first && id - first < count ? std::optional(id - first) : std::nullopt;
}

ByteSpan BootMaintenanceForms();

}  // namespace bootvane
