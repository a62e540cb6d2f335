// The base of the shell's own files. Such an object is an EFI_FILE_PROTOCOL, and so a shell file handle.
#pragma once

#include "lib/base/bytes.h"
#include "lib/services/file.h"
#include "uefi/file.h"

namespace shell {

// What a file does not override, it does not support.
class ShellFileObject : public EFI_FILE_PROTOCOL {
 public:
  ShellFileObject(const ShellFileObject&) = delete;
  virtual ~ShellFileObject() = default;

 protected:
  constexpr ShellFileObject()
      : EFI_FILE_PROTOCOL{
            .Revision = EFI_FILE_PROTOCOL_REVISION,
            .Open = Members::Open,
            .Close = Members::Close,
            .Delete = Members::Delete,
            .Read = Members::Read,
            .Write = Members::Write,
            .GetPosition = Members::GetPosition,
            .SetPosition = Members::SetPosition,
            .GetInfo = Members::GetInfo,
            .SetInfo = Members::SetInfo,
            .Flush = Members::Flush,
        } {}

  // Moves a new file to the pool, where it stays until it is closed or deleted.
  template <typename Kind, typename... Arguments>
  static Result<File> Create(Arguments&&... arguments) {
    ShellFileObject* file = TRY(Make<Kind>(std::forward<Arguments>(arguments)...)).Release();
    file->is_in_pool_ = true;
    return File(file);
  }

  // The size is that of the buffer, and then of what was read or is needed.
  virtual EFI_STATUS OnRead(UINTN& /*size*/, void* /*buffer*/) { return EFI_UNSUPPORTED; }
  virtual Result<void> OnWrite(ByteSpan /*bytes*/) { return EFI_UNSUPPORTED; }
  virtual Result<UINT64> OnTell() { return Error(EFI_UNSUPPORTED); }
  virtual Result<void> OnSeek(UINT64 /*position*/) { return EFI_UNSUPPORTED; }
  virtual Result<void> OnClose() { return {}; }
  virtual Result<void> OnDelete() { return {}; }
  // The file that answers for this one when it is asked to open, to flush or about its information.
  virtual EFI_FILE_PROTOCOL* Underlying() { return nullptr; }

 private:
  struct Members {
    static EFI_STATUS EFIAPI Open(EFI_FILE_PROTOCOL* self, EFI_FILE_PROTOCOL** file, const CHAR16* name, UINT64 mode,
                                  UINT64 attributes);
    static EFI_STATUS EFIAPI Close(EFI_FILE_PROTOCOL* self);
    static EFI_STATUS EFIAPI Delete(EFI_FILE_PROTOCOL* self);
    static EFI_STATUS EFIAPI Read(EFI_FILE_PROTOCOL* self, UINTN* size, void* buffer);
    static EFI_STATUS EFIAPI Write(EFI_FILE_PROTOCOL* self, UINTN* size, const void* buffer);
    static EFI_STATUS EFIAPI GetPosition(EFI_FILE_PROTOCOL* self, UINT64* position);
    static EFI_STATUS EFIAPI SetPosition(EFI_FILE_PROTOCOL* self, UINT64 position);
    static EFI_STATUS EFIAPI GetInfo(EFI_FILE_PROTOCOL* self, const EFI_GUID* type, UINTN* size, void* buffer);
    static EFI_STATUS EFIAPI SetInfo(EFI_FILE_PROTOCOL* self, const EFI_GUID* type, UINTN size, const void* buffer);
    static EFI_STATUS EFIAPI Flush(EFI_FILE_PROTOCOL* self);
  };

  bool is_in_pool_ = false;
};

// Copies as much of `source` as fits, and sets the size to that.
void CopyOut(ByteSpan source, UINTN& size, void* buffer);

}  // namespace shell
