// The base of the shell's own files. Such an object is an EFI_FILE_PROTOCOL, and so a shell file handle.
#pragma once

#include "lib/base/bytes.h"
#include "lib/base/served.h"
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
            .Open = Member<&ShellFileObject::FileOpen>::Call,
            .Close = Member<&ShellFileObject::FileClose>::Call,
            .Delete = Member<&ShellFileObject::FileDelete>::Call,
            .Read = Member<&ShellFileObject::FileRead>::Call,
            .Write = Member<&ShellFileObject::FileWrite>::Call,
            .GetPosition = Member<&ShellFileObject::FileGetPosition>::Call,
            .SetPosition = Member<&ShellFileObject::FileSetPosition>::Call,
            .GetInfo = Member<&ShellFileObject::FileGetInfo>::Call,
            .SetInfo = Member<&ShellFileObject::FileSetInfo>::Call,
            .Flush = Member<&ShellFileObject::FileFlush>::Call,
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
  // The protocol's members. Opening, flushing and the information are the underlying file's.
  EFI_STATUS FileOpen(EFI_FILE_PROTOCOL** file, const CHAR16* name, UINT64 mode, UINT64 attributes);
  Result<void> FileClose();
  Result<void> FileDelete();
  EFI_STATUS FileRead(UINTN* size, void* buffer);
  Result<void> FileWrite(UINTN* size, const void* buffer);
  Result<void> FileGetPosition(UINT64* position);
  Result<void> FileSetPosition(UINT64 position);
  EFI_STATUS FileGetInfo(const EFI_GUID* type, UINTN* size, void* buffer);
  EFI_STATUS FileSetInfo(const EFI_GUID* type, UINTN size, const void* buffer);
  EFI_STATUS FileFlush();

  bool is_in_pool_ = false;
};

// Copies as much of `source` as fits, and sets the size to that.
void CopyOut(ByteSpan source, UINTN& size, void* buffer);

}  // namespace shell
