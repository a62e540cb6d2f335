/*
 * Receives the calls that come through an EFI_FILE_PROTOCOL pointer to one of the shell's own
 * files. Data, position, close and delete go to the object's On functions; open, information and
 * flush go to the file that Underlying names, if there is one. An object from Create is gone after
 * a close or a delete, whichever comes first.
 */
#include "shell/core/streams/shell_file.h"

#include "lib/base/memory.h"
#include "lib/shell/recovery.h"

namespace shell {

// A name opened from a file of the shell's is a user's file like any other, so it goes through recovery's door.
EFI_STATUS ShellFileObject::FileOpen(EFI_FILE_PROTOCOL** file, const CHAR16* name, UINT64 mode, UINT64 attributes) {
  EFI_FILE_PROTOCOL* underlying = Underlying();
  if (underlying == nullptr) return EFI_NOT_FOUND;
  if (name == nullptr) return EFI_INVALID_PARAMETER;
  Result<File> opened = OpenThroughRecovery(underlying, name, mode, attributes);
  if (!opened) return opened.Status();
  *file = opened->Release();
  return EFI_SUCCESS;
}

// A file in the pool is freed whatever the close or delete answers.
Result<void> ShellFileObject::FileClose() {
  // The owner is destroyed after OnClose has returned, so the override runs on a live object. For
  // a static file it holds null and frees nothing.
  const Owned<ShellFileObject> owner(is_in_pool_ ? this : nullptr);
  return OnClose();
}

Result<void> ShellFileObject::FileDelete() {
  const Owned<ShellFileObject> owner(is_in_pool_ ? this : nullptr);
  return OnDelete();
}

EFI_STATUS ShellFileObject::FileRead(UINTN* size, void* buffer) { return OnRead(*size, buffer); }

Result<void> ShellFileObject::FileWrite(UINTN* size, const void* buffer) { return OnWrite(BytesAt(buffer, *size)); }

Result<void> ShellFileObject::FileGetPosition(UINT64* position) {
  *position = TRY(OnTell());
  return {};
}

Result<void> ShellFileObject::FileSetPosition(UINT64 position) { return OnSeek(position); }

EFI_STATUS ShellFileObject::FileGetInfo(const EFI_GUID* type, UINTN* size, void* buffer) {
  EFI_FILE_PROTOCOL* underlying = Underlying();
  return underlying != nullptr ? underlying->GetInfo(underlying, type, size, buffer) : EFI_UNSUPPORTED;
}

EFI_STATUS ShellFileObject::FileSetInfo(const EFI_GUID* type, UINTN size, const void* buffer) {
  EFI_FILE_PROTOCOL* underlying = Underlying();
  return underlying != nullptr ? underlying->SetInfo(underlying, type, size, buffer) : EFI_UNSUPPORTED;
}

EFI_STATUS ShellFileObject::FileFlush() {
  EFI_FILE_PROTOCOL* underlying = Underlying();
  // Without an underlying file nothing waits to be flushed, so this succeeds where the information
  // calls refuse.
  return underlying != nullptr ? underlying->Flush(underlying) : EFI_SUCCESS;
}

void CopyOut(ByteSpan source, UINTN& size, void* buffer) {
  // With 10 bytes of source, a size of 4 stays 4 and a size of 20 becomes 10; an empty source
  // gives 0, which a reader takes as the end.
  if (size > source.size()) size = source.size();
  MemCopy(buffer, source.data(), size);
}

}  // namespace shell
