// Declared forms. Each function here gives the opcodes of one element, with those of the elements inside it, so that a
// form package is one constant expression:
//
//   constexpr ifr::Storage kStorage{.guid = kGuid, .name = u"Settings", .id = 1, .size = sizeof(Settings)};
//   constexpr auto kForms = ifr::FormSet(
//       {.guid = kGuid, .title = msg::kTitle, .help = msg::kHelp, .class_guid = EFI_HII_PLATFORM_SETUP_FORMSET_GUID},
//       ifr::VarStore(kStorage),
//       ifr::Form(kMainForm, msg::kTitle,
//                 ifr::CheckBox({.id = kDhcp, .prompt = msg::kDhcp, .field = kStorage.At(offsetof(Settings, dhcp))}),
//                 ifr::SuppressIf(ifr::Equals(kDhcp, 1), ifr::Subtitle(msg::kStaticAddress)),
//                 ifr::Label(kListLabel), ifr::Label(ifr::kEndLabel)));
//
// The same functions serve at run time, for HiiOpCodeAppendRaw.
#pragma once

#include <span>
#include <string_view>

#include "lib/base/assert.h"
#include "uefi/ifr_extension.h"

namespace ifr {

inline constexpr size_t kMaxOpcodeLength = 0x7F;
inline constexpr UINT8 kScopeBit = 0x80;
inline constexpr UINT16 kEndLabel = 0xFFFF;

// Up to kCapacity bytes of whole opcodes.
template <size_t kCapacity>
class Opcodes {
 public:
  constexpr Opcodes() = default;

  // Begins one opcode. Its length follows what is Put after it.
  template <typename... Fields>
  constexpr explicit Opcodes(UINT8 code, const Fields&... fields) : bytes_{code, 2}, size_(2) {
    (Put(fields), ...);
  }

  constexpr void PutNumber(UINT64 value, size_t width) {
    for (size_t i = 0; i < width; ++i) bytes_[size_++] = static_cast<UINT8>(value >> 8 * i);
    bytes_[1] = static_cast<UINT8>(size_);
  }

  template <typename Field>
  constexpr void Put(const Field& field) {
    if constexpr (requires { field.Data4; }) {
      Put(field.Data1), Put(field.Data2), Put(field.Data3);
      for (const UINT8 byte : field.Data4) Put(byte);
    } else {
      PutNumber(static_cast<UINT64>(field), sizeof(field));
    }
  }

  constexpr void Append(std::span<const UINT8> opcodes) {
    for (const UINT8 byte : opcodes) bytes_[size_++] = byte;
  }

  // Makes the first opcode open a scope, which an End must close.
  constexpr Opcodes& OpenScope() {
    bytes_[1] |= kScopeBit;
    return *this;
  }

  constexpr operator std::span<const UINT8>() const { return {bytes_, size_}; }
  constexpr size_t size() const { return size_; }

 private:
  UINT8 bytes_[kCapacity] = {};
  size_t size_ = 0;
};

// One element after another.
template <size_t... kSizes>
constexpr auto Sequence(const Opcodes<kSizes>&... elements) {
  Opcodes<(kSizes + ...)> all;
  (all.Append(elements), ...);
  return all;
}

constexpr auto End() { return Opcodes<sizeof(EFI_IFR_OP_HEADER)>(EFI_IFR_END_OP); }

template <size_t kSize, typename... Elements>
constexpr auto Scope(Opcodes<kSize> head, const Elements&... contents) {
  return Sequence(head.OpenScope(), contents..., End());
}

// A question needs a scope only when something, such as a Default, is inside it.
template <size_t kSize, typename... Elements>
constexpr auto ScopeIfAny(const Opcodes<kSize>& head, const Elements&... contents) {
  if constexpr (sizeof...(contents) == 0) {
    return head;
  } else {
    return Scope(head, contents...);
  }
}

// Where a question keeps its value. The default is nowhere.
struct Field {
  EFI_VARSTORE_ID store = 0;
  UINT16 offset = 0;
};

// A buffer storage. Its name is ASCII.
struct Storage {
  EFI_GUID guid;
  std::u16string_view name;
  EFI_VARSTORE_ID id;
  UINT16 size;

  constexpr Field At(size_t offset) const {
    ASSERT(offset < size);
    return {id, static_cast<UINT16>(offset)};
  }
};

constexpr auto VarStore(const Storage& storage) {
  ASSERT(sizeof(EFI_IFR_VARSTORE) + storage.name.size() <= kMaxOpcodeLength);
  Opcodes<kMaxOpcodeLength> opcode(EFI_IFR_VARSTORE_OP, storage.guid, storage.id, storage.size);
  for (const CHAR16 letter : storage.name) opcode.PutNumber(letter, 1);
  opcode.Put('\0');
  return opcode;
}

constexpr auto Extension(IfrExtensionKind kind, UINT16 number) {
  return Opcodes<sizeof(IfrExtension)>(EFI_IFR_GUID_OP, IFR_EXTENSION_GUID, kind, number);
}

// Marks a place for HiiFormUpdate.
constexpr auto Label(UINT16 number) { return Extension(IfrExtensionKind::kLabel, number); }
constexpr auto Class(UINT16 number) { return Extension(IfrExtensionKind::kClass, number); }
constexpr auto Subclass(UINT16 number) { return Extension(IfrExtensionKind::kSubclass, number); }

constexpr auto Banner(EFI_STRING_ID title, UINT16 line, IfrBannerAlignment alignment) {
  return Opcodes<sizeof(IfrBanner)>(EFI_IFR_GUID_OP, IFR_EXTENSION_GUID, IfrExtensionKind::kBanner, title, line,
                                    alignment);
}

constexpr auto Subtitle(EFI_STRING_ID prompt, EFI_STRING_ID help = 0, UINT8 flags = 0) {
  ASSERT((flags & ~EFI_IFR_FLAGS_HORIZONTAL) == 0);
  return Opcodes<sizeof(EFI_IFR_SUBTITLE)>(EFI_IFR_SUBTITLE_OP, prompt, help, flags);
}

constexpr auto Text(EFI_STRING_ID prompt, EFI_STRING_ID help = 0, EFI_STRING_ID second_text = 0) {
  return Opcodes<sizeof(EFI_IFR_TEXT)>(EFI_IFR_TEXT_OP, prompt, help, second_text);
}

// What all questions have.
struct Question {
  EFI_QUESTION_ID id = 0;
  EFI_STRING_ID prompt = 0;
  EFI_STRING_ID help = 0;
  UINT8 flags = 0;  // EFI_IFR_FLAG_CALLBACK and the like
  Field field = {};
};

template <typename Record, typename... Fields>
constexpr auto QuestionOpcode(UINT8 code, const Question& question, const Fields&... fields) {
  const bool has_options = code == EFI_IFR_ONE_OF_OP || code == EFI_IFR_ORDERED_LIST_OP;
  const UINT8 allowed_flags = EFI_IFR_FLAG_READ_ONLY | EFI_IFR_FLAG_CALLBACK | EFI_IFR_FLAG_RESET_REQUIRED |
                              (has_options ? EFI_IFR_FLAG_OPTIONS_ONLY : 0);
  ASSERT((question.flags & ~allowed_flags) == 0);
  return Opcodes<sizeof(Record)>(code, question.prompt, question.help, question.id, question.field.store,
                                 question.field.offset, question.flags, fields...);
}

constexpr auto Action(const Question& question, EFI_STRING_ID configuration = 0) {
  return QuestionOpcode<EFI_IFR_ACTION>(EFI_IFR_ACTION_OP, question, configuration);
}

constexpr auto Goto(EFI_FORM_ID form, const Question& question) {
  return QuestionOpcode<EFI_IFR_REF>(EFI_IFR_REF_OP, question, form);
}

// `flags` may be EFI_IFR_CHECKBOX_DEFAULT.
template <typename... Elements>
constexpr auto CheckBox(const Question& question, UINT8 flags = 0, const Elements&... defaults) {
  return ScopeIfAny(QuestionOpcode<EFI_IFR_CHECKBOX>(EFI_IFR_CHECKBOX_OP, question, flags), defaults...);
}

struct Range {
  UINT64 minimum = 0;
  UINT64 maximum = 0;
  UINT64 step = 0;
};

// A numeric or a one-of, without what is inside it.
constexpr auto RangedQuestion(UINT8 code, const Question& question, UINT8 flags, const Range& range) {
  auto opcode = QuestionOpcode<EFI_IFR_NUMERIC>(code, question, flags);
  const size_t width = size_t{1} << (flags & EFI_IFR_NUMERIC_SIZE);
  opcode.PutNumber(range.minimum, width);
  opcode.PutNumber(range.maximum, width);
  opcode.PutNumber(range.step, width);
  return opcode;
}

// `flags` is an EFI_IFR_NUMERIC_SIZE_ with an EFI_IFR_DISPLAY_.
template <typename... Elements>
constexpr auto Numeric(const Question& question, UINT8 flags, const Range& range, const Elements&... defaults) {
  return ScopeIfAny(RangedQuestion(EFI_IFR_NUMERIC_OP, question, flags, range), defaults...);
}

// In characters, without a terminator.
struct Lengths {
  UINT8 minimum;
  UINT8 maximum;
};

template <typename... Elements>
constexpr auto String(const Question& question, Lengths lengths, UINT8 flags = 0, const Elements&... defaults) {
  const UINT8 kept_flags = flags & EFI_IFR_STRING_MULTI_LINE;
  return ScopeIfAny(
      QuestionOpcode<EFI_IFR_STRING>(EFI_IFR_STRING_OP, question, lengths.minimum, lengths.maximum, kept_flags),
      defaults...);
}

// `flags` is an EFI_IFR_NUMERIC_SIZE_.
template <typename... Elements>
constexpr auto OneOf(const Question& question, UINT8 flags, const Elements&... options) {
  return Scope(RangedQuestion(EFI_IFR_ONE_OF_OP, question, flags, {}), options...);
}

// The bytes that a value of an EFI_IFR_TYPE_ takes in an option or a default.
constexpr size_t ValueWidth(UINT8 type) {
  constexpr UINT8 kWidths[] = {
      1, 2, 4, 8, sizeof(BOOLEAN), sizeof(EFI_HII_TIME), sizeof(EFI_HII_DATE), sizeof(EFI_STRING_ID)};
  ASSERT(type < EFI_IFR_TYPE_OTHER);
  return kWidths[type];
}

// `flags` may be EFI_IFR_OPTION_DEFAULT.
constexpr auto Option(EFI_STRING_ID text, UINT8 type, UINT64 value, UINT8 flags = 0) {
  const UINT8 kept_flags = flags & (EFI_IFR_OPTION_DEFAULT | EFI_IFR_OPTION_DEFAULT_MFG);
  Opcodes<sizeof(EFI_IFR_ONE_OF_OPTION)> opcode(EFI_IFR_ONE_OF_OPTION_OP, text, kept_flags, type);
  opcode.PutNumber(value, ValueWidth(type));
  return opcode;
}

constexpr auto Default(UINT8 type, UINT64 value, EFI_DEFAULT_ID store = EFI_HII_DEFAULT_CLASS_STANDARD) {
  Opcodes<sizeof(EFI_IFR_DEFAULT)> opcode(EFI_IFR_DEFAULT_OP, store, type);
  opcode.PutNumber(value, ValueWidth(type));
  return opcode;
}

// A test of questions' values, in postfix order. Conditions combine with !, && and ||.
template <size_t kSize>
struct Condition {
  Opcodes<kSize> opcodes;
};

constexpr auto Equals(EFI_QUESTION_ID question, UINT16 value) {
  return Condition{Opcodes<sizeof(EFI_IFR_EQ_ID_VAL)>(EFI_IFR_EQ_ID_VAL_OP, question, value)};
}

template <size_t... kSizes>
constexpr auto Operator(UINT8 code, const Condition<kSizes>&... operands) {
  return Condition{Sequence(operands.opcodes..., Opcodes<sizeof(EFI_IFR_OP_HEADER)>(code))};
}

template <size_t kSize>
constexpr auto operator!(const Condition<kSize>& operand) {
  return Operator(EFI_IFR_NOT_OP, operand);
}

template <size_t kLeft, size_t kRight>
constexpr auto operator&&(const Condition<kLeft>& left, const Condition<kRight>& right) {
  return Operator(EFI_IFR_AND_OP, left, right);
}

template <size_t kLeft, size_t kRight>
constexpr auto operator||(const Condition<kLeft>& left, const Condition<kRight>& right) {
  return Operator(EFI_IFR_OR_OP, left, right);
}

template <size_t kSize, typename... Elements>
constexpr auto SuppressIf(const Condition<kSize>& condition, const Elements&... statements) {
  return Scope(Opcodes<sizeof(EFI_IFR_OP_HEADER)>(EFI_IFR_SUPPRESS_IF_OP), condition.opcodes, statements...);
}

template <typename... Elements>
constexpr auto Form(EFI_FORM_ID id, EFI_STRING_ID title, const Elements&... statements) {
  return Scope(Opcodes<sizeof(EFI_IFR_FORM)>(EFI_IFR_FORM_OP, id, title), statements...);
}

constexpr auto DefaultStore(EFI_DEFAULT_ID id, EFI_STRING_ID name = 0) {
  return Opcodes<sizeof(EFI_IFR_DEFAULTSTORE)>(EFI_IFR_DEFAULTSTORE_OP, name, id);
}

struct FormSetHeading {
  EFI_GUID guid;
  EFI_STRING_ID title;
  EFI_STRING_ID help;
  EFI_GUID class_guid;
};

// A whole form package: one form set, with the standard and the manufacturing default store.
template <typename... Elements>
consteval auto FormSet(const FormSetHeading& heading, const Elements&... contents) {
  constexpr UINT8 kClassCount = 1;
  const Opcodes<sizeof(EFI_IFR_FORM_SET) + sizeof(EFI_GUID)> head(EFI_IFR_FORM_SET_OP, heading.guid, heading.title,
                                                                  heading.help, kClassCount, heading.class_guid);
  const auto body = Scope(head, DefaultStore(EFI_HII_DEFAULT_CLASS_STANDARD),
                          DefaultStore(EFI_HII_DEFAULT_CLASS_MANUFACTURING), contents...);
  const size_t length = sizeof(EFI_HII_PACKAGE_HEADER) + body.size();
  const UINT8 bytes[] = {static_cast<UINT8>(length), static_cast<UINT8>(length >> 8), static_cast<UINT8>(length >> 16),
                         EFI_HII_PACKAGE_FORMS};
  Opcodes<sizeof(bytes)> package_header;
  package_header.Append(bytes);
  return Sequence(package_header, body);
}

}  // namespace ifr
