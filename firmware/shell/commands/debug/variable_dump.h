// The file that dmpstore saves. It has no header, only records of:
//
//   UINT32 NameSize, UINT32 DataSize, Name (UCS-2, terminated), VendorGuid, UINT32 Attributes, Data, UINT32 Crc32
//
// The CRC covers all of its record before it.
#pragma once

#include "lib/base/bytes.h"

namespace shell::debug1 {

struct VariableRecord {
  String name;
  EFI_GUID vendor;
  UINT32 attributes;
  Bytes data;
};

Result<Bytes> EncodeVariableRecord(const VariableRecord& variable);

// EFI_VOLUME_CORRUPTED if any record is damaged, or would delete its variable when it is set.
Result<Vector<VariableRecord>> DecodeVariableDump(ByteSpan file);

}  // namespace shell::debug1
