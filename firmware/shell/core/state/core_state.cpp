#include "shell/core/state/core_state.h"

#include "lib/base/tables.h"
#include "shell/core/state/kept_strings.h"

namespace shell {

constinit SHELL_CORE_STATE gShellInfoObject;

const CHAR16* ShellAddToFreeList(Result<String> text) {
  Vector<String>& kept = gShellInfoObject.FreeAtPromptList;
  if (!text || !kept.Append(*std::move(text))) return nullptr;
  return kept.back().CStr();
}

Result<void> ShellAddToHistory(TextView line) {
  Vector<String>& history = gShellInfoObject.HistoryList;
  TRY(history.Append(TRY(String::Copy(line))));
  if (history.size() > PcdShellHistoryDepth) history.Erase(0);
  return {};
}

void ShellUpdateSystemTableCrc() {
  UINT32 crc = 0;
  gST->Hdr.CRC32 = 0;
  gBS->CalculateCrc32(gST, gST->Hdr.HeaderSize, &crc);
  gST->Hdr.CRC32 = crc;
}

}  // namespace shell
