#include "lib/hii/opcodes.h"

namespace {

// `question` is a bare opcode. It gets a scope if anything is to go inside it.
void AddQuestion(HII_OPCODE_BUFFER& buffer, auto question, const HII_OPCODE_BUFFER* options,
                 const HII_OPCODE_BUFFER* defaults) {
  if (options == nullptr && defaults == nullptr) return buffer.Append(question);
  buffer.Append(question.OpenScope());
  if (options != nullptr) buffer.Append(*options);
  if (defaults != nullptr) buffer.Append(*defaults);
  HiiOpCodeAddEnd(buffer);
}

}  // namespace

Result<MutableByteSpan> HII_OPCODE_BUFFER::Reserve(size_t size) {
  if (state_) state_ = bytes_.Resize(bytes_.size() + size);
  TRY(state_);
  return bytes_.Span().last(size);
}

Result<ByteSpan> HII_OPCODE_BUFFER::Data() const {
  if (!state_) return Error(state_.Status());
  return bytes_.Span();
}

void HiiOpCodeAppendExtended(HII_OPCODE_BUFFER& buffer, UINT8 code, ByteSpan record, ByteSpan extension,
                             bool opens_scope) {
  const size_t length = record.size() + extension.size();
  ASSERT(record.size() >= sizeof(EFI_IFR_OP_HEADER) && length <= ifr::kMaxOpcodeLength);
  buffer.Append(BytesOf(EFI_IFR_OP_HEADER{code, static_cast<UINT8>(length), opens_scope}));
  buffer.Append(record.subspan(sizeof(EFI_IFR_OP_HEADER)));
  buffer.Append(extension);
}

void HiiOpCodeAddEnd(HII_OPCODE_BUFFER& buffer) { buffer.Append(ifr::End()); }

void HiiOpCodeAddOneOfOption(HII_OPCODE_BUFFER& buffer, EFI_STRING_ID text, UINT8 flags, UINT8 type, UINT64 value) {
  buffer.Append(ifr::Option(text, type, value, flags));
}

void HiiOpCodeAddDefault(HII_OPCODE_BUFFER& buffer, EFI_DEFAULT_ID store, UINT8 type, UINT64 value) {
  buffer.Append(ifr::Default(type, value, store));
}

void HiiOpCodeAddGuid(HII_OPCODE_BUFFER& buffer, const EFI_GUID& guid, ByteSpan data) {
  HiiOpCodeAppendExtended(buffer, EFI_IFR_GUID_OP, BytesOf(EFI_IFR_GUID{.Guid = guid}), data, false);
}

void HiiOpCodeAddSubtitle(HII_OPCODE_BUFFER& buffer, EFI_STRING_ID prompt, EFI_STRING_ID help, UINT8 flags,
                          bool opens_scope) {
  auto subtitle = ifr::Subtitle(prompt, help, flags);
  buffer.Append(opens_scope ? subtitle.OpenScope() : subtitle);
}

void HiiOpCodeAddAction(HII_OPCODE_BUFFER& buffer, const ifr::Question& question, EFI_STRING_ID configuration) {
  buffer.Append(ifr::Action(question, configuration));
}

void HiiOpCodeAddGoto(HII_OPCODE_BUFFER& buffer, EFI_FORM_ID form, const ifr::Question& question) {
  buffer.Append(ifr::Goto(form, question));
}

void HiiOpCodeAddCheckBox(HII_OPCODE_BUFFER& buffer, const ifr::Question& question, UINT8 flags,
                          const HII_OPCODE_BUFFER* defaults) {
  AddQuestion(buffer, ifr::CheckBox(question, flags), nullptr, defaults);
}

void HiiOpCodeAddNumeric(HII_OPCODE_BUFFER& buffer, const ifr::Question& question, UINT8 flags, const ifr::Range& range,
                         const HII_OPCODE_BUFFER* defaults) {
  AddQuestion(buffer, ifr::Numeric(question, flags, range), nullptr, defaults);
}

void HiiOpCodeAddString(HII_OPCODE_BUFFER& buffer, const ifr::Question& question, ifr::Lengths lengths, UINT8 flags,
                        const HII_OPCODE_BUFFER* defaults) {
  AddQuestion(buffer, ifr::String(question, lengths, flags), nullptr, defaults);
}

void HiiOpCodeAddOneOf(HII_OPCODE_BUFFER& buffer, const ifr::Question& question, UINT8 flags,
                       const HII_OPCODE_BUFFER& options, const HII_OPCODE_BUFFER* defaults) {
  AddQuestion(buffer, ifr::RangedQuestion(EFI_IFR_ONE_OF_OP, question, flags, {}), &options, defaults);
}

void HiiOpCodeAddOrderedList(HII_OPCODE_BUFFER& buffer, const ifr::Question& question, UINT8 flags,
                             UINT8 max_containers, const HII_OPCODE_BUFFER& options,
                             const HII_OPCODE_BUFFER* defaults) {
  const auto list = ifr::QuestionOpcode<EFI_IFR_ORDERED_LIST>(EFI_IFR_ORDERED_LIST_OP, question, max_containers, flags);
  AddQuestion(buffer, list, &options, defaults);
}
