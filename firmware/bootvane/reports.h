// What the boot manager tells the firmware's status-code service.
#pragma once

#include "lib/services/variable.h"

namespace bootvane {

enum class Progress : UINT32 {
  kInputWait = 0x03050006,
  kUserSetup = 0x03050007,
  kReadyToBoot = 0x03051001,
  kConnectingDrivers = 0x03051005,
  kLoadingLoader = 0x03058000,
  kStartingLoader = 0x03058001,
};

enum class Failure : UINT32 {
  kOptionNotLoaded = 0x03051002,
  kOptionFailed = 0x03051003,
};

void Report(Progress progress);
void Report(Failure failure);

inline constexpr UINT32 kVariableWriteFailed = 0x03058002;
inline constexpr EFI_GUID SET_VARIABLE_ERROR_DATA_GUID = "727a3f77-f48c-4417-852c-2c30d19a1c1e"_guid;

// The data of that code. The variable's name and the bytes that were to be written follow.
struct SET_VARIABLE_ERROR_RECORD {
  EFI_GUID vendor;
  UINT64 name_size;
  UINT64 data_size;
  EFI_STATUS status;
  UINT32 attributes;
  UINT32 padding;
};
static_assert(sizeof(SET_VARIABLE_ERROR_RECORD) == 48);

// Writes a variable, also one that has other attributes, and reports a failure. No bytes delete it, if it is there.
Result<void> SetVariableReportingErrors(const CHAR16* name, const EFI_GUID& vendor, UINT32 attributes, ByteSpan data);

// The same for the many writes that booting can do without.
inline void SetOrReport(const CHAR16* name, const EFI_GUID& vendor, UINT32 attributes, ByteSpan data) {
  Ignore(SetVariableReportingErrors(name, vendor, attributes, data));
}
inline void DeleteOrReport(const CHAR16* name, const EFI_GUID& vendor) { SetOrReport(name, vendor, 0, {}); }

}  // namespace bootvane
