#include "lib/services/status_code.h"

#include "lib/base/debug.h"
#include "lib/base/memory.h"
#include "lib/services/helpers.h"
#include "lib/services/protocol.h"

namespace {

using Reporter = decltype(EFI_STATUS_CODE_PROTOCOL::ReportStatusCode);

constexpr EFI_STATUS_CODE_TYPE kClassMask = 0xFF;
constexpr size_t kStackRecordSize = 512;

constinit Reporter gReporter = nullptr;

Reporter StatusCodeFindReporter() {
  // EFI 1.1 has the service in the slot behind ResetSystem.
  if (gRT != nullptr && gRT->Hdr.Revision < kFirstUefiRevision) return std::bit_cast<Reporter>(gRT->UpdateCapsule);
  if (gBS == nullptr || gBS->LocateProtocol == nullptr) return nullptr;
  const auto* protocol = FindProtocol<EFI_STATUS_CODE_PROTOCOL>();
  return protocol != nullptr ? protocol->ReportStatusCode : nullptr;
}

bool IsReported(EFI_STATUS_CODE_TYPE type) {
  switch (type & kClassMask) {
    case EFI_PROGRESS_CODE: return StatusCodeProgressEnabled();
    case EFI_ERROR_CODE: return StatusCodeErrorEnabled();
    case EFI_DEBUG_CODE: return StatusCodeDebugEnabled();
    default: return false;
  }
}

Result<void> StatusCodeReportWorker(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, UINT32 instance,
                                    const EFI_GUID& caller, const EFI_STATUS_CODE_DATA* data) {
  if (!IsReported(type)) return Error(EFI_UNSUPPORTED);
  if (gReporter == nullptr) gReporter = StatusCodeFindReporter();
  if (gReporter == nullptr) return Error(EFI_UNSUPPORTED);
  return gReporter(type, value, instance, &caller, data);
}

}  // namespace

Result<void> StatusCodeReport(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value) {
  return StatusCodeReportWorker(type, value, 0, gImageIdentity, nullptr);
}

Result<void> StatusCodeReportEx(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, UINT32 instance,
                                const EFI_GUID* caller, const EFI_GUID* data_type, ByteSpan data) {
  if (gBS == nullptr || gBS->AllocatePool == nullptr || gBS->FreePool == nullptr) return Error(EFI_UNSUPPORTED);
  const size_t size = sizeof(EFI_STATUS_CODE_DATA) + data.size();
  alignas(kPoolAlignment) UINT8 on_stack[kStackRecordSize];
  Bytes in_pool;
  if (size > sizeof(on_stack) &&
      (data.size() > UINT16_MAX || CurrentTplQuery() > TPL_NOTIFY || !in_pool.Resize(size))) {
    DebugMessage(DBGLVL_ERROR, "Status code extended data is too large to be reported!\n");
    return Error(EFI_OUT_OF_RESOURCES);
  }
  auto* record = new (in_pool.empty() ? on_stack : in_pool.data()) EFI_STATUS_CODE_DATA{
      .HeaderSize = sizeof(EFI_STATUS_CODE_DATA),
      .Size = static_cast<UINT16>(data.size()),
      .Type = data_type != nullptr ? *data_type : EFI_STATUS_CODE_SPECIFIC_DATA_GUID,
  };
  MemCopy(record + 1, data.data(), data.size());
  return StatusCodeReportWorker(type, value, instance, caller != nullptr ? *caller : gImageIdentity, record);
}
