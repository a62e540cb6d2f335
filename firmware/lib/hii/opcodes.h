// Opcodes built at run time, for the parts of a form that change.
#pragma once

#include "lib/base/bytes.h"
#include "lib/hii/forms.h"

// A growing run of opcodes. Once memory has run out it takes no more, and says so when it is used; so a page adds its
// opcodes without a check and learns of a failure from HiiFormUpdate.
class HII_OPCODE_BUFFER {
 public:
  constexpr HII_OPCODE_BUFFER() = default;
  explicit HII_OPCODE_BUFFER(ByteSpan first_opcodes) { Append(first_opcodes); }

  void Append(ByteSpan opcodes) {
    if (state_) state_ = bytes_.AppendAll(opcodes);
  }
  // A failure of `other` becomes this buffer's.
  void Append(const HII_OPCODE_BUFFER& other) {
    Append(other.bytes_);
    if (state_) state_ = other.state_;
  }
  // `size` zeroed bytes at the end, valid until the buffer next grows.
  Result<MutableByteSpan> Reserve(size_t size);

  size_t size() const { return bytes_.size(); }
  Result<ByteSpan> Data() const;

 private:
  Bytes bytes_;
  Result<void> state_;
};

// A buffer allocates when it is first used, and frees itself.
inline HII_OPCODE_BUFFER HiiOpCodeBufferCreate() { return {}; }
inline void HiiOpCodeBufferDestroy(HII_OPCODE_BUFFER& buffer) { buffer = {}; }
inline size_t HiiOpCodeBufferLength(const HII_OPCODE_BUFFER& buffer) { return buffer.size(); }
inline Result<ByteSpan> HiiOpCodeBufferData(const HII_OPCODE_BUFFER& buffer) { return buffer.Data(); }
inline Result<MutableByteSpan> HiiOpCodeBufferReserve(HII_OPCODE_BUFFER& buffer, size_t size) {
  return buffer.Reserve(size);
}

inline void HiiOpCodeAppendRaw(HII_OPCODE_BUFFER& buffer, ByteSpan opcodes) { buffer.Append(opcodes); }
inline void HiiOpCodeAppendBuffer(HII_OPCODE_BUFFER& buffer, const HII_OPCODE_BUFFER& other) { buffer.Append(other); }

// Any opcode: `record` with its header filled in, and `extension` behind it.
void HiiOpCodeAppendExtended(HII_OPCODE_BUFFER& buffer, UINT8 code, ByteSpan record, ByteSpan extension,
                             bool opens_scope);
inline void HiiOpCodeAppend(HII_OPCODE_BUFFER& buffer, UINT8 code, ByteSpan record) {
  HiiOpCodeAppendExtended(buffer, code, record, {}, false);
}

// The builders. lib/hii/forms.h tells what their arguments mean; `defaults` may be null.

void HiiOpCodeAddEnd(HII_OPCODE_BUFFER& buffer);
void HiiOpCodeAddOneOfOption(HII_OPCODE_BUFFER& buffer, EFI_STRING_ID text, UINT8 flags, UINT8 type, UINT64 value);
void HiiOpCodeAddDefault(HII_OPCODE_BUFFER& buffer, EFI_DEFAULT_ID store, UINT8 type, UINT64 value);
// `data` is what follows the GUID.
void HiiOpCodeAddGuid(HII_OPCODE_BUFFER& buffer, const EFI_GUID& guid, ByteSpan data = {});
void HiiOpCodeAddSubtitle(HII_OPCODE_BUFFER& buffer, EFI_STRING_ID prompt, EFI_STRING_ID help = 0, UINT8 flags = 0,
                          bool opens_scope = false);
void HiiOpCodeAddAction(HII_OPCODE_BUFFER& buffer, const ifr::Question& question, EFI_STRING_ID configuration = 0);
void HiiOpCodeAddGoto(HII_OPCODE_BUFFER& buffer, EFI_FORM_ID form, const ifr::Question& question);
void HiiOpCodeAddCheckBox(HII_OPCODE_BUFFER& buffer, const ifr::Question& question, UINT8 flags = 0,
                          const HII_OPCODE_BUFFER* defaults = nullptr);
void HiiOpCodeAddNumeric(HII_OPCODE_BUFFER& buffer, const ifr::Question& question, UINT8 flags, const ifr::Range& range,
                         const HII_OPCODE_BUFFER* defaults = nullptr);
void HiiOpCodeAddString(HII_OPCODE_BUFFER& buffer, const ifr::Question& question, ifr::Lengths lengths, UINT8 flags = 0,
                        const HII_OPCODE_BUFFER* defaults = nullptr);
void HiiOpCodeAddOneOf(HII_OPCODE_BUFFER& buffer, const ifr::Question& question, UINT8 flags,
                       const HII_OPCODE_BUFFER& options, const HII_OPCODE_BUFFER* defaults = nullptr);
// The options' type gives the width of the list's entries.
void HiiOpCodeAddOrderedList(HII_OPCODE_BUFFER& buffer, const ifr::Question& question, UINT8 flags,
                             UINT8 max_containers, const HII_OPCODE_BUFFER& options,
                             const HII_OPCODE_BUFFER* defaults = nullptr);
