#include "lib/base/bytes.h"

Result<AsciiView> ByteReader::ReadAscii() {
  const AsciiView rest(reinterpret_cast<const CHAR8*>(Rest().data()), Remaining());
  const size_t length = rest.find('\0');
  if (length == AsciiView::npos) return Error(EFI_BAD_BUFFER_SIZE);
  position_ += length + 1;
  return rest.substr(0, length);
}

Result<String> ByteReader::ReadString() {
  String text = TRY(StringFromBytes(Rest()));
  TRY(Skip((text.size() + 1) * sizeof(CHAR16)));
  return text;
}

Result<String> StringFromBytes(ByteSpan field) {
  size_t size = 0;
  while (size + 1 < field.size() && (field[size] | field[size + 1]) != 0) size += sizeof(CHAR16);
  String text;
  TRY(text.Resize(size / sizeof(CHAR16)));
  if (size != 0) __builtin_memcpy(text.data(), field.data(), size);
  return text;
}
