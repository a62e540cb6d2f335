#include "knobstore/protocols.h"

#include "lib/base/debug.h"
#include "lib/base/integer.h"

namespace knobstore {
namespace {

// The members take no pointer to their protocol.
constinit Store* gServed = nullptr;

// A get has no status to fail with.
template <typename T>
T OrZero(Result<T> result, TokenId id) {
  if (!result) DebugMessage(DBGLVL_ERROR, "Knobstore - Cannot get token %lu - %r\n", id.number, result.Status());
  return result.ValueOr({});
}

// The end of a walk is reported as a failure, with the cursor cleared.
template <typename T>
EFI_STATUS Advance(T& cursor, Result<T> next) {
  cursor = TRY(next);
  return cursor != T{} ? EFI_SUCCESS : EFI_NOT_FOUND;
}

void EFIAPI SetSku(UINTN sku) { gServed->SetSku(sku); }

UINTN EFIAPI GetSku() { return gServed->Contents().sku; }

template <typename T>
T EFIAPI Get(const EFI_GUID* space, UINTN token) {
  const void* value = OrZero(gServed->PcdValueAddress({space, token}, sizeof(T)), {space, token});
  return value != nullptr ? UnalignedRead<T>(value) : 0;
}

void* EFIAPI GetPtr(const EFI_GUID* space, UINTN token) {
  return OrZero(gServed->PcdValueAddress({space, token}, 0), {space, token});
}

UINTN EFIAPI GetSize(const EFI_GUID* space, UINTN token) {
  return OrZero(gServed->DxePcdGetSize({space, token}), {space, token});
}

template <typename T>
EFI_STATUS EFIAPI Set(const EFI_GUID* space, UINTN token, T value) {
  return gServed->PcdStoreValue({space, token}, MutableBytesOf(value), Store::Setting::kSameSize).Status();
}

EFI_STATUS EFIAPI SetPtr(const EFI_GUID* space, UINTN token, UINTN* size, const void* buffer) {
  if (size == nullptr || (buffer == nullptr && *size != 0)) return EFI_INVALID_PARAMETER;
  // Callbacks are handed the caller's own buffer.
  const MutableByteSpan value = MutableBytesAt(const_cast<void*>(buffer), *size);
  const Result<void> stored = gServed->PcdStoreValue({space, token}, value, Store::Setting::kBuffer);
  const size_t maximum = gServed->MaximumSize({space, token}).ValueOr(*size);
  if (*size > maximum) *size = maximum;
  return stored.Status();
}

EFI_STATUS EFIAPI CallbackOnSet(const EFI_GUID* space, UINTN token, PCD_PROTOCOL_CALLBACK callback) {
  return gServed->PcdCallbackRegister({space, token}, callback).Status();
}

EFI_STATUS EFIAPI CancelCallback(const EFI_GUID* space, UINTN token, PCD_PROTOCOL_CALLBACK callback) {
  return gServed->PcdCallbackUnregister({space, token}, callback).Status();
}

EFI_STATUS EFIAPI GetNextToken(const EFI_GUID* space, UINTN* token) {
  if (token == nullptr) return EFI_INVALID_PARAMETER;
  return Advance(*token, NextToken(gServed->Contents(), {space, *token}));
}

EFI_STATUS EFIAPI GetNextTokenSpace(const EFI_GUID** space) {
  if (space == nullptr) return EFI_INVALID_PARAMETER;
  return Advance(*space, NextTokenSpace(gServed->Contents(), *space));
}

EFI_STATUS EFIAPI GetInfo(const EFI_GUID* space, UINTN token, EFI_PCD_INFO* info) {
  if (info == nullptr) return EFI_INVALID_PARAMETER;
  *info = TRY(PcdInfoWorker(gServed->Contents(), {space, token}));
  return EFI_SUCCESS;
}

// A member without its first parameter, the token space.
template <auto Member, typename Returned, typename... Parameters>
Returned EFIAPI ByNumber(Parameters... parameters) {
  return Member(nullptr, parameters...);
}

constinit PCD_PROTOCOL gPcdProtocol = {
    .SetSku = SetSku,
    .Get8 = ByNumber<Get<UINT8>>,
    .Get16 = ByNumber<Get<UINT16>>,
    .Get32 = ByNumber<Get<UINT32>>,
    .Get64 = ByNumber<Get<UINT64>>,
    .GetPtr = ByNumber<GetPtr>,
    .GetBool = ByNumber<Get<BOOLEAN>>,
    .GetSize = ByNumber<GetSize>,
    .Get8ByGuid = Get<UINT8>,
    .Get16ByGuid = Get<UINT16>,
    .Get32ByGuid = Get<UINT32>,
    .Get64ByGuid = Get<UINT64>,
    .GetPtrByGuid = GetPtr,
    .GetBoolByGuid = Get<BOOLEAN>,
    .GetSizeByGuid = GetSize,
    .Set8 = ByNumber<Set<UINT8>>,
    .Set16 = ByNumber<Set<UINT16>>,
    .Set32 = ByNumber<Set<UINT32>>,
    .Set64 = ByNumber<Set<UINT64>>,
    .SetPtr = ByNumber<SetPtr>,
    .SetBool = ByNumber<Set<BOOLEAN>>,
    .Set8ByGuid = Set<UINT8>,
    .Set16ByGuid = Set<UINT16>,
    .Set32ByGuid = Set<UINT32>,
    .Set64ByGuid = Set<UINT64>,
    .SetPtrByGuid = SetPtr,
    .SetBoolByGuid = Set<BOOLEAN>,
    .CallbackOnSet = CallbackOnSet,
    .CancelCallback = CancelCallback,
    .GetNextToken = GetNextToken,
    .GetNextTokenSpace = GetNextTokenSpace,
};

constinit EFI_PCD_PROTOCOL gStandardPcdProtocol = {
    .SetSku = SetSku,
    .Get8 = Get<UINT8>,
    .Get16 = Get<UINT16>,
    .Get32 = Get<UINT32>,
    .Get64 = Get<UINT64>,
    .GetPtr = GetPtr,
    .GetBool = Get<BOOLEAN>,
    .GetSize = GetSize,
    .Set8 = Set<UINT8>,
    .Set16 = Set<UINT16>,
    .Set32 = Set<UINT32>,
    .Set64 = Set<UINT64>,
    .SetPtr = SetPtr,
    .SetBool = Set<BOOLEAN>,
    .CallbackOnSet = CallbackOnSet,
    .CancelCallback = CancelCallback,
    .GetNextToken = GetNextToken,
    .GetNextTokenSpace = GetNextTokenSpace,
};

constinit GET_PCD_INFO_PROTOCOL gInfoProtocol = {
    .GetInfo = ByNumber<GetInfo>, .GetInfoByGuid = GetInfo, .GetSku = GetSku};
constinit EFI_GET_PCD_INFO_PROTOCOL gStandardInfoProtocol = {.GetInfo = GetInfo, .GetSku = GetSku};

}  // namespace

Result<void> PublishStore(Store& store) {
  gServed = &store;
  EFI_HANDLE handle = nullptr;
  return gBS->InstallMultipleProtocolInterfaces(&handle, &gPcdProtocolGuid, &gPcdProtocol,      //
                                                &EFI_PCD_PROTOCOL_GUID, &gStandardPcdProtocol,  //
                                                &GET_PCD_INFO_PROTOCOL_GUID, &gInfoProtocol,    //
                                                &EFI_GET_PCD_INFO_PROTOCOL_GUID, &gStandardInfoProtocol, nullptr);
}

}  // namespace knobstore
