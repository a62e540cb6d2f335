// The two files that can narrow UCS-2 text to ASCII: the buffer of a pipe, and the wrapper of a redirection.

#include "shell/core/protocol/files.h"
#include "shell/core/streams/shell_file.h"
#include "shell/core/streams/shell_files.h"

namespace shell {
namespace {

// The low byte of each character before the first NUL.
Result<Bytes> Narrow(ByteSpan text) {
  Bytes ascii;
  TRY(ascii.Reserve(text.size() / sizeof(CHAR16)));
  for (size_t i = 0; i + 1 < text.size() && (text[i] | text[i + 1]) != 0; i += sizeof(CHAR16)) {
    TRY(ascii.Append(text[i]));
  }
  return ascii;
}

class SHELL_MEMORY_FILE final : public ShellFileObject {
 public:
  using ShellFileObject::Create;

  explicit SHELL_MEMORY_FILE(bool is_ucs2) : is_ucs2_(is_ucs2), position_(is_ucs2 ? sizeof(kByteOrderMark) : 0) {}

 private:
  EFI_STATUS OnRead(UINTN& size, void* buffer) override {
    CopyOut(position_ < data_.size() ? data_.Span().subspan(position_) : ByteSpan(), size, buffer);
    position_ += size;
    return EFI_SUCCESS;
  }

  Result<void> OnWrite(ByteSpan bytes) override { return is_ucs2_ ? Store(bytes) : Store(TRY(Narrow(bytes))); }

  // The data ends where the write ends.
  Result<void> Store(ByteSpan bytes) {
    TRY(data_.Reserve(position_ + bytes.size()));
    // The mark comes with the first write, so that an unused pipe is empty.
    if (data_.size() < position_) TRY(AppendBytes(data_, kByteOrderMark));
    data_.Truncate(position_);
    TRY(data_.AppendAll(bytes));
    position_ = data_.size();
    return {};
  }

  Result<UINT64> OnTell() override { return position_; }

  Result<void> OnSeek(UINT64 position) override {
    if (position > data_.size()) return EFI_INVALID_PARAMETER;
    position_ = position;
    return {};
  }

  Bytes data_;
  bool is_ucs2_;
  size_t position_;
};

// Positions and information are those of the ASCII file.
class SHELL_ASCII_FILE final : public ShellFileObject {
 public:
  using ShellFileObject::Create;

  explicit SHELL_ASCII_FILE(File wrapped) : wrapped_(std::move(wrapped)) {}

 private:
  EFI_STATUS OnRead(UINTN& size, void* buffer) override {
    const MutableByteSpan text = MutableBytesAt(buffer, size);
    const size_t count = TRY(wrapped_.Read(text.first(size / sizeof(CHAR16))));
    // From the back, so that no byte is overwritten before it has been widened.
    for (size_t i = count; i-- > 0;) {
      if (text[i] == 0) return EFI_UNSUPPORTED;
      WriteAt(text, i * sizeof(CHAR16), CHAR16{text[i]});
    }
    size = count * sizeof(CHAR16);
    return EFI_SUCCESS;
  }

  Result<void> OnWrite(ByteSpan text) override { return wrapped_.Write(TRY(Narrow(text))); }
  Result<UINT64> OnTell() override { return wrapped_.Tell(); }
  Result<void> OnSeek(UINT64 position) override { return wrapped_.Seek(position); }
  Result<void> OnClose() override { return ShellCloseFile(wrapped_.Release()); }
  Result<void> OnDelete() override { return ShellDeleteFile(wrapped_.Release()); }
  EFI_FILE_PROTOCOL* Underlying() override { return wrapped_.Get(); }

  File wrapped_;
};

}  // namespace

Result<File> ShellMemoryFileCreate(TextEncoding encoding) {
  return SHELL_MEMORY_FILE::Create<SHELL_MEMORY_FILE>(encoding == TextEncoding::kUcs2);
}

Result<File> ShellAsciiFileCreate(File wrapped) {
  return SHELL_ASCII_FILE::Create<SHELL_ASCII_FILE>(std::move(wrapped));
}

}  // namespace shell
