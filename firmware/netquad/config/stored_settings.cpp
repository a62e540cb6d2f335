/*
 * Packs the settings into one UEFI variable and unpacks them again. The variable holds a head,
 * then one record for each value that isn't empty, then the values themselves, which are laid from
 * the end backwards. A checksum covers all of it: writing fills it in last, and reading looks at
 * the records only once it has proved right.
 */
#include "netquad/config/stored_settings.h"

#include "lib/base/memory.h"
#include "lib/net/checksum.h"
#include "lib/services/variable.h"
#include "netquad/ip/header.h"

namespace netquad {
namespace {

struct IP4_CFG2_NV_DATA {
  UINT16 Checksum;
  UINT16 DataRecordCount;
};

struct IP4_CFG2_NV_RECORD {
  // From the start of the variable.
  UINT16 Offset;
  // Keeps DataSize on a multiple of four without hidden padding.
  UINT16 Unused;
  UINT32 DataSize;
  UINT32 DataType;
};
static_assert(sizeof(IP4_CFG2_NV_RECORD) == 12);

Result<Ip4Settings> Decode(ByteSpan variable) {
  Ip4Settings settings;
  ByteReader reader(variable);
  // A variable too short for the head counts as one without records.
  const UINT16 count = reader.Read<IP4_CFG2_NV_DATA>().ValueOr({}).DataRecordCount;
  for (size_t i = 0; i < count; ++i) {
    const Result<IP4_CFG2_NV_RECORD> record = reader.Read<IP4_CFG2_NV_RECORD>();
    if (!record) break;
    const Result<ByteSpan> value = Slice(variable, record->Offset, record->DataSize);
    // A record whose value lies outside the variable, or whose type has no slot, is skipped and
    // the rest still count. The type is an index below.
    if (!value || record->DataType >= Ip4Config2DataTypeMaximum) continue;
    settings.values[record->DataType] = TRY(Bytes::Copy(*value));
  }
  return settings;
}

Result<Bytes> Encode(std::span<const ByteSpan> values) {
  size_t size = sizeof(IP4_CFG2_NV_DATA);
  for (const ByteSpan value : values) size += value.empty() ? 0 : sizeof(IP4_CFG2_NV_RECORD) + value.size();
  // Offsets are 16 bits wide.
  if (size > UINT16_MAX) return Error(EFI_BAD_BUFFER_SIZE);
  Bytes variable = TRY(Bytes::WithSize(size));

  IP4_CFG2_NV_DATA head{};
  size_t offset = size;
  for (UINT32 type = 0; type < values.size(); ++type) {
    const ByteSpan value = values[type];
    if (value.empty()) continue;
    // Values of 4 and 8 bytes make 4 + 16 + 20 = 40 bytes: they lie at 36 and 28, and 28 is just
    // where the two records end.
    offset -= value.size();
    MemCopy(&variable[offset], value.data(), value.size());
    const IP4_CFG2_NV_RECORD record{
        .Offset = static_cast<UINT16>(offset), .DataSize = static_cast<UINT32>(value.size()), .DataType = type};
    WriteAt(variable, sizeof(head) + head.DataRecordCount++ * sizeof(record), record);
  }
  // The sum is taken with the checksum field at zero, so the head is written twice.
  WriteAt(variable, 0, head);
  head.Checksum = static_cast<UINT16>(~NetChecksumBlock(variable));
  WriteAt(variable, 0, head);
  return variable;
}

}  // namespace

Result<Ip4Settings> Ip4Cfg2ReadVariable(const String& name) {
  UINTN size = 0;
  const EFI_STATUS probe = gRT->GetVariable(name.CStr(), &EFI_IP4_CONFIG2_PROTOCOL_GUID, nullptr, &size, nullptr);
  // Other errors, such as EFI_NOT_FOUND, go to the caller before anything can be deleted.
  if (probe != EFI_BUFFER_TOO_SMALL) TRY(probe);
  const Result<Bytes> variable = ReadVariable(name.CStr(), EFI_IP4_CONFIG2_PROTOCOL_GUID);
  // Lack of memory says nothing about the variable, so it is kept.
  if (variable.Status() == EFI_OUT_OF_RESOURCES) return Error(EFI_OUT_OF_RESOURCES);
  if (variable && NetChecksumBlock(*variable) == kSoundSum) return Decode(*variable);
  Ignore(DeleteVariable(name.CStr(), EFI_IP4_CONFIG2_PROTOCOL_GUID));
  return Error(EFI_NOT_FOUND);
}

Result<void> Ip4Cfg2WriteVariable(const String& name, std::span<const ByteSpan, Ip4Config2DataTypeMaximum> values) {
  const Bytes variable = TRY(Encode(values));
  return WriteVariable(name.CStr(), EFI_IP4_CONFIG2_PROTOCOL_GUID, kStoredBootVariable, variable);
}

}  // namespace netquad
