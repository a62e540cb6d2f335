#include "shell/core/streams/shell_file.h"

#include "lib/base/memory.h"

namespace shell {
namespace {

ShellFileObject& Self(EFI_FILE_PROTOCOL* self) { return *static_cast<ShellFileObject*>(self); }

}  // namespace

EFI_STATUS EFIAPI ShellFileObject::Members::Open(EFI_FILE_PROTOCOL* self, EFI_FILE_PROTOCOL** file, const CHAR16* name,
                                                 UINT64 mode, UINT64 attributes) {
  EFI_FILE_PROTOCOL* underlying = Self(self).Underlying();
  return underlying != nullptr ? underlying->Open(underlying, file, name, mode, attributes) : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI ShellFileObject::Members::Close(EFI_FILE_PROTOCOL* self) {
  const Owned<ShellFileObject> owner(Self(self).is_in_pool_ ? &Self(self) : nullptr);
  return Self(self).OnClose().Status();
}

EFI_STATUS EFIAPI ShellFileObject::Members::Delete(EFI_FILE_PROTOCOL* self) {
  const Owned<ShellFileObject> owner(Self(self).is_in_pool_ ? &Self(self) : nullptr);
  return Self(self).OnDelete().Status();
}

EFI_STATUS EFIAPI ShellFileObject::Members::Read(EFI_FILE_PROTOCOL* self, UINTN* size, void* buffer) {
  return Self(self).OnRead(*size, buffer);
}

EFI_STATUS EFIAPI ShellFileObject::Members::Write(EFI_FILE_PROTOCOL* self, UINTN* size, const void* buffer) {
  return Self(self).OnWrite(BytesAt(buffer, *size)).Status();
}

EFI_STATUS EFIAPI ShellFileObject::Members::GetPosition(EFI_FILE_PROTOCOL* self, UINT64* position) {
  *position = TRY(Self(self).OnTell());
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ShellFileObject::Members::SetPosition(EFI_FILE_PROTOCOL* self, UINT64 position) {
  return Self(self).OnSeek(position).Status();
}

EFI_STATUS EFIAPI ShellFileObject::Members::GetInfo(EFI_FILE_PROTOCOL* self, const EFI_GUID* type, UINTN* size,
                                                    void* buffer) {
  EFI_FILE_PROTOCOL* underlying = Self(self).Underlying();
  return underlying != nullptr ? underlying->GetInfo(underlying, type, size, buffer) : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI ShellFileObject::Members::SetInfo(EFI_FILE_PROTOCOL* self, const EFI_GUID* type, UINTN size,
                                                    const void* buffer) {
  EFI_FILE_PROTOCOL* underlying = Self(self).Underlying();
  return underlying != nullptr ? underlying->SetInfo(underlying, type, size, buffer) : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI ShellFileObject::Members::Flush(EFI_FILE_PROTOCOL* self) {
  EFI_FILE_PROTOCOL* underlying = Self(self).Underlying();
  return underlying != nullptr ? underlying->Flush(underlying) : EFI_SUCCESS;
}

void CopyOut(ByteSpan source, UINTN& size, void* buffer) {
  if (size > source.size()) size = source.size();
  MemCopy(buffer, source.data(), size);
}

}  // namespace shell
