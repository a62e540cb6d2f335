#include "shell/core/state/text_variable.h"

#include "lib/base/text.h"

namespace shell {

Result<TextVariable> ReadTextVariable(const CHAR16* name, const EFI_GUID& vendor) {
  const VariableContents contents = TRY(ReadVariableWithAttributes(name, vendor));
  return TextVariable{TRY(StringFromBytes(contents.data)), contents.attributes};
}

Result<void> WriteTextVariable(const CHAR16* name, const EFI_GUID& vendor, const String& text, UINT32 attributes) {
  const ByteSpan data = BytesAt(text.CStr(), StrSize(text));
  const Result<void> rewritten = WriteVariable(name, vendor, attributes, data);
  if (rewritten) return {};

  // The firmware changes no variable's attributes: it has to go first, and come back if its successor is refused.
  const Result<VariableContents> old = ReadVariableWithAttributes(name, vendor);
  if (!old || old->attributes == attributes) return rewritten;
  TRY(DeleteVariable(name, vendor));
  const Result<void> written = WriteVariable(name, vendor, attributes, data);
  if (!written) Ignore(WriteVariable(name, vendor, old->attributes, old->data));
  return written;
}

}  // namespace shell
