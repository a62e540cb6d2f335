// The host file that keeps the non-volatile variables. All numbers in it are little-endian:
//
//   "ORVIXNV1"
//   for each variable:  vendor GUID, u32 attributes, u32 characters of name, u32 bytes of data, UCS-2 name, data
//   u32 CRC-32 of all that comes before
#pragma once

#include <filesystem>
#include <span>
#include <vector>

#include "board/core/variable_store.h"
#include "lib/base/result.h"

namespace board {

// A file that is missing or empty holds no variables. EFI_VOLUME_CORRUPTED for a damaged one, EFI_BAD_BUFFER_SIZE for
// one that holds what no write could have stored (the limits of variable_store.h). The draft of a write that a killed
// board left goes.
Result<VariableStore> ReadVariableFile(const std::filesystem::path& path);

// Whenever the process dies, the file is either as it was or complete.
Result<void> WriteVariableFile(const std::filesystem::path& path, std::span<const Variable* const> variables);

}  // namespace board
