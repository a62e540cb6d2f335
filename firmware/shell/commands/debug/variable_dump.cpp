#include "shell/commands/debug/variable_dump.h"

#include "lib/base/tables.h"

namespace shell::debug1 {
namespace {

Result<UINT32> CrcOf(ByteSpan bytes) {
  UINT32 crc = 0;
  TRY(gBS->CalculateCrc32(bytes.data(), bytes.size(), &crc));
  return crc;
}

Result<VariableRecord> ReadRecord(ByteReader& file) {
  const ByteSpan from_here = file.Rest();
  const auto name_size = TRY(file.Read<UINT32>());
  const auto data_size = TRY(file.Read<UINT32>());
  VariableRecord variable = {.name = TRY(ByteReader(TRY(file.ReadBytes(name_size))).ReadString()),
                             .vendor = TRY(file.Read<EFI_GUID>()),
                             .attributes = TRY(file.Read<UINT32>()),
                             .data = TRY(Bytes::Copy(TRY(file.ReadBytes(data_size))))};
  const UINT32 crc = TRY(CrcOf(from_here.first(from_here.size() - file.Remaining())));
  if (TRY(file.Read<UINT32>()) != crc) return Error(EFI_CRC_ERROR);
  if (variable.data.empty() || variable.attributes == 0) return Error(EFI_INVALID_PARAMETER);
  return variable;
}

}  // namespace

Result<Bytes> EncodeVariableRecord(const VariableRecord& variable) {
  const ByteSpan name = BytesAt(variable.name.CStr(), (variable.name.size() + 1) * sizeof(CHAR16));
  Bytes record;
  TRY(AppendBytes(record, static_cast<UINT32>(name.size()), static_cast<UINT32>(variable.data.size()), name,
                  variable.vendor, variable.attributes, variable.data));
  TRY(AppendBytes(record, TRY(CrcOf(record))));
  return record;
}

Result<Vector<VariableRecord>> DecodeVariableDump(ByteSpan file) {
  Vector<VariableRecord> variables;
  for (ByteReader reader(file); !reader.AtEnd();) {
    Result<VariableRecord> variable = ReadRecord(reader);
    if (!variable)
      return Error(variable.Status() == EFI_OUT_OF_RESOURCES ? EFI_OUT_OF_RESOURCES : EFI_VOLUME_CORRUPTED);
    TRY(variables.Append(std::move(*variable)));
  }
  return variables;
}

}  // namespace shell::debug1
