#include "bootvane/reports.h"

#include "lib/base/text.h"
#include "lib/load_option/numbered_variable.h"
#include "lib/services/status_code.h"

constinit const EFI_GUID gImageIdentity = "0821bc31-7cbf-4c61-b891-30eada73335f"_guid;

namespace bootvane {

void Report(Progress progress) { Ignore(StatusCodeReport(EFI_PROGRESS_CODE, std::to_underlying(progress))); }

void Report(Failure failure) {
  Ignore(StatusCodeReport(EFI_ERROR_CODE | EFI_ERROR_MINOR, std::to_underlying(failure)));
}

Result<void> SetVariableReportingErrors(const CHAR16* name, const EFI_GUID& vendor, UINT32 attributes, ByteSpan data) {
  const Result<void> written = StoreVariable(name, vendor, attributes, data);
  if (written) return {};
  const SET_VARIABLE_ERROR_RECORD record = {vendor, StrSize(name), data.size(), written.Status(), attributes, 0};
  if (Bytes report; AppendBytes(report, record, BytesAt(name, StrSize(name)), data)) {
    Ignore(StatusCodeReportEx(EFI_ERROR_CODE, kVariableWriteFailed, 0, nullptr, &SET_VARIABLE_ERROR_DATA_GUID, report));
  }
  return written;
}

}  // namespace bootvane
