// A shell variable as a file.

#include "lib/base/text.h"
#include "shell/core/state/variables.h"
#include "shell/core/streams/shell_file.h"
#include "shell/core/streams/shell_files.h"

namespace shell {
namespace {

class SHELL_VARIABLE_FILE final : public ShellFileObject {
 public:
  using ShellFileObject::Create;

  explicit SHELL_VARIABLE_FILE(String name) : name_(std::move(name)) {}

 private:
  TextView Value() const {
    const SHELL_ENV_CACHE_NODE* variable = ShellEnvCacheGet(name_);
    return variable != nullptr ? variable->Val.View() : TextView();
  }

  Result<void> Store(std::initializer_list<TextView> pieces) {
    if (name_.empty() || ShellEnvIsReadOnly(name_)) return EFI_INVALID_PARAMETER;
    const String value = TRY(String::Join(pieces));
    return ShellEnvStore(name_, value, ShellEnvIsVolatile(name_));
  }

  EFI_STATUS OnRead(UINTN& size, void* buffer) override {
    const ByteSpan value = BytesOf(Value());
    if (value.empty()) return EFI_NOT_FOUND;
    CopyOut(position_ < value.size() ? value.subspan(position_) : ByteSpan(), size, buffer);
    position_ += size;
    return EFI_SUCCESS;
  }

  Result<void> OnWrite(ByteSpan bytes) override {
    const String text = TRY(StringFromBytes(bytes));
    if (text.empty()) return {};
    TRY(Store({Value(), text}));
    was_written_ = true;
    return {};
  }

  Result<void> OnClose() override {
    constexpr TextView kLineEnd = u"\r\n";
    if (!was_written_) return {};
    const TextView value = Value();
    if (value.size() <= kLineEnd.size() || !value.ends_with(kLineEnd)) return {};
    return Store({Left(value, value.size() - kLineEnd.size())});
  }

  Result<void> OnDelete() override {
    Ignore(Store({}));
    if (!Value().empty()) return Error(EFI_WARN_DELETE_FAILURE);
    return {};
  }

  String name_;
  size_t position_ = 0;
  bool was_written_ = false;
};

}  // namespace

Result<File> ShellVariableFileCreate(TextView name) {
  return SHELL_VARIABLE_FILE::Create<SHELL_VARIABLE_FILE>(TRY(String::Copy(name)));
}

}  // namespace shell
