#include "board/browser/form_set.h"

#include <algorithm>
#include <cstring>

#include "lib/base/bytes.h"
#include "uefi/ifr_extension.h"

namespace board {
namespace {

bool IsQuestion(UINT8 code) {
  constexpr UINT8 kCodes[] = {EFI_IFR_REF_OP,    EFI_IFR_ACTION_OP, EFI_IFR_CHECKBOX_OP, EFI_IFR_NUMERIC_OP,
                              EFI_IFR_ONE_OF_OP, EFI_IFR_STRING_OP, EFI_IFR_PASSWORD_OP, EFI_IFR_ORDERED_LIST_OP,
                              EFI_IFR_DATE_OP,   EFI_IFR_TIME_OP};
  return std::ranges::count(kCodes, code) != 0;
}

bool IsExpression(UINT8 code) {
  return (code >= EFI_IFR_EQ_ID_VAL_OP && code <= EFI_IFR_NOT_OP) || code == EFI_IFR_TRUE_OP ||
         code == EFI_IFR_FALSE_OP;
}

size_t NumberWidth(UINT8 type) { return type <= EFI_IFR_TYPE_NUM_SIZE_64 ? size_t{1} << type : 1; }

std::optional<bool> Evaluate(const std::vector<Opcode>& expression,
                             const std::function<UINT64(EFI_QUESTION_ID)>& value_of) {
  std::vector<bool> stack;
  for (const Opcode& opcode : expression) {
    const size_t top = stack.size() - 1;
    switch (opcode.Code()) {
      case EFI_IFR_TRUE_OP:
      case EFI_IFR_FALSE_OP: stack.push_back(opcode.Code() == EFI_IFR_TRUE_OP); break;
      case EFI_IFR_EQ_ID_VAL_OP:
        stack.push_back(value_of(opcode.As<EFI_IFR_EQ_ID_VAL>().QuestionId) == opcode.As<EFI_IFR_EQ_ID_VAL>().Value);
        break;
      case EFI_IFR_NOT_OP:
        if (stack.empty()) return std::nullopt;
        stack[top].flip();
        break;
      case EFI_IFR_AND_OP:
      case EFI_IFR_OR_OP:
        if (stack.size() < 2) return std::nullopt;
        stack[top - 1] = opcode.Code() == EFI_IFR_AND_OP ? stack[top - 1] && stack[top] : stack[top - 1] || stack[top];
        stack.pop_back();
        break;
      default: return std::nullopt;
    }
  }
  return stack.size() == 1 ? std::optional<bool>(stack[0]) : std::nullopt;
}

// Takes the opcodes of one form set in turn.
class Parser {
 public:
  // False once the form set has ended.
  bool Add(const Opcode& opcode) {
    if (opcode.Code() == EFI_IFR_END_OP) {
      CloseScope();
    } else {
      Interpret(opcode);
      if (opcode.As<EFI_IFR_OP_HEADER>().Scope) scopes_.push_back(opcode.Code());
      if (opcode.As<EFI_IFR_OP_HEADER>().Scope && opcode.Code() == EFI_IFR_SUPPRESS_IF_OP) conditions_.emplace_back();
    }
    return !scopes_.empty();
  }

  FormSet Take() { return std::move(set_); }

 private:
  bool IsIn(UINT8 code) const { return std::ranges::count(scopes_, code) != 0; }

  void CloseScope() {
    if (scopes_.back() == EFI_IFR_SUPPRESS_IF_OP) conditions_.pop_back();
    scopes_.pop_back();
  }

  void Interpret(const Opcode& opcode) {
    const UINT8 code = opcode.Code();
    if (code == EFI_IFR_FORM_SET_OP) {
      std::memcpy(&set_.guid, &opcode.As<EFI_IFR_FORM_SET>().Guid, sizeof(EFI_GUID));
      set_.outer.push_back({opcode});
    } else if (code == EFI_IFR_VARSTORE_OP) {
      AddStorage(opcode.As<EFI_IFR_VARSTORE>());
    } else if (code == EFI_IFR_FORM_OP) {
      set_.forms.push_back({opcode.As<EFI_IFR_FORM>().FormId, opcode.As<EFI_IFR_FORM>().FormTitle});
    } else if (IsExpression(code)) {
      // One may open a scope of its own, around the rest of its expression.
      const auto owner = std::find_if_not(scopes_.rbegin(), scopes_.rend(), IsExpression);
      if (*owner == EFI_IFR_SUPPRESS_IF_OP) conditions_.back().push_back(opcode);
    } else if (IsIn(EFI_IFR_FORM_OP)) {
      AddToForm(set_.forms.back().statements, opcode);
    } else if (code == EFI_IFR_GUID_OP) {
      set_.outer.push_back({opcode});
    }
  }

  void AddStorage(const EFI_IFR_VARSTORE& store) {
    const std::string_view name = &store.Name[0];
    StorageDeclaration declaration = {store.VarStoreId, {}, {name.begin(), name.end()}, store.Size};
    std::memcpy(&declaration.guid, &store.Guid, sizeof(EFI_GUID));
    set_.storages.push_back(std::move(declaration));
  }

  void AddToForm(std::vector<Statement>& statements, const Opcode& opcode) {
    const UINT8 code = opcode.Code();
    const bool is_in_question = std::ranges::any_of(scopes_, IsQuestion) && !statements.empty();
    const bool is_banner = code == EFI_IFR_GUID_OP && opcode.As<IfrExtension>().Kind == IfrExtensionKind::kBanner;
    if (is_in_question) {
      if (code == EFI_IFR_ONE_OF_OPTION_OP) statements.back().options.push_back({opcode, conditions_});
      if (code == EFI_IFR_DEFAULT_OP) statements.back().defaults.push_back(opcode);
    } else if (IsQuestion(code) || code == EFI_IFR_SUBTITLE_OP || code == EFI_IFR_TEXT_OP || is_banner) {
      statements.push_back({.opcode = opcode, .conditions = conditions_, .is_nested = IsIn(EFI_IFR_SUBTITLE_OP)});
    }
  }

  FormSet set_;
  std::vector<UINT8> scopes_;
  Conditions conditions_;
};

// Takes the next package or opcode off the front; empty at the end, and where a length is wrong.
template <typename Header>
ByteSpan TakeRecord(ByteSpan& bytes) {
  const Result<Header> header = ReadAt<Header>(bytes);
  const size_t length =
      header && header->Length >= sizeof(Header) && header->Length <= bytes.size() ? header->Length : 0;
  return std::exchange(bytes, bytes.subspan(length)).first(length);
}

bool IsWanted(ByteSpan opcode, const std::optional<EFI_GUID>& wanted) {
  if (opcode[0] != EFI_IFR_FORM_SET_OP) return false;
  const auto has_at = [&](size_t offset) { return ReadAt<EFI_GUID>(opcode, offset).ValueOr({}) == *wanted; };
  bool is_wanted = !wanted || has_at(offsetof(EFI_IFR_FORM_SET, Guid));
  for (size_t offset = sizeof(EFI_IFR_FORM_SET); !is_wanted && offset < opcode.size(); offset += sizeof(EFI_GUID)) {
    is_wanted = has_at(offset);
  }
  return is_wanted;
}

}  // namespace

bool IsSuppressed(const Conditions& conditions, const std::function<UINT64(EFI_QUESTION_ID)>& value_of) {
  return std::ranges::any_of(conditions,
                             [&](const auto& expression) { return Evaluate(expression, value_of).value_or(false); });
}

const EFI_IFR_QUESTION_HEADER* Statement::Question() const {
  return IsQuestion(opcode.Code()) ? &opcode.As<EFI_IFR_ACTION>().Question : nullptr;
}

UINT8 Statement::Type() const {
  switch (opcode.Code()) {
    case EFI_IFR_REF_OP: return EFI_IFR_TYPE_REF;
    case EFI_IFR_ACTION_OP: return EFI_IFR_TYPE_ACTION;
    case EFI_IFR_CHECKBOX_OP: return EFI_IFR_TYPE_BOOLEAN;
    case EFI_IFR_STRING_OP:
    case EFI_IFR_PASSWORD_OP: return EFI_IFR_TYPE_STRING;
    case EFI_IFR_ORDERED_LIST_OP: return EFI_IFR_TYPE_BUFFER;
    case EFI_IFR_DATE_OP: return EFI_IFR_TYPE_DATE;
    case EFI_IFR_TIME_OP: return EFI_IFR_TYPE_TIME;
    case EFI_IFR_NUMERIC_OP:
    case EFI_IFR_ONE_OF_OP: return opcode.As<EFI_IFR_NUMERIC>().Flags & EFI_IFR_NUMERIC_SIZE;
    default: return EFI_IFR_TYPE_UNDEFINED;
  }
}

size_t Statement::Width() const {
  switch (opcode.Code()) {
    case EFI_IFR_STRING_OP: return opcode.As<EFI_IFR_STRING>().MaxSize * sizeof(CHAR16);
    case EFI_IFR_PASSWORD_OP: return opcode.As<EFI_IFR_PASSWORD>().MaxSize * sizeof(CHAR16);
    case EFI_IFR_ORDERED_LIST_OP:
      return options.empty() ? 0
                             : opcode.As<EFI_IFR_ORDERED_LIST>().MaxContainers *
                                   NumberWidth(options[0].opcode.As<EFI_IFR_ONE_OF_OPTION>().Type);
    case EFI_IFR_DATE_OP: return sizeof(EFI_HII_DATE);
    case EFI_IFR_TIME_OP: return sizeof(EFI_HII_TIME);
    default: return Type() <= EFI_IFR_TYPE_BOOLEAN ? NumberWidth(Type()) : 0;
  }
}

std::optional<Value> Statement::Default(EFI_DEFAULT_ID store) const {
  if (Type() > EFI_IFR_TYPE_DATE) return std::nullopt;
  const auto value_of = [this](const EFI_IFR_TYPE_VALUE& value) { return Value(&value.u8, &value.u8 + Width()); };
  for (const Opcode& given : defaults) {
    if (given.As<EFI_IFR_DEFAULT>().DefaultId == store) return value_of(given.As<EFI_IFR_DEFAULT>().Value);
  }
  const bool is_standard = store == EFI_HII_DEFAULT_CLASS_STANDARD;
  for (const Option& option : options) {
    const auto& record = option.opcode.As<EFI_IFR_ONE_OF_OPTION>();
    if ((record.Flags & (is_standard ? EFI_IFR_OPTION_DEFAULT : EFI_IFR_OPTION_DEFAULT_MFG)) != 0)
      return value_of(record.Value);
  }
  if (opcode.Code() != EFI_IFR_CHECKBOX_OP) return std::nullopt;
  const UINT8 flag = is_standard ? EFI_IFR_CHECKBOX_DEFAULT : EFI_IFR_CHECKBOX_DEFAULT_MFG;
  return Value{(opcode.As<EFI_IFR_CHECKBOX>().Flags & flag) != 0};
}

std::optional<FormSet> FormSet::Parse(std::span<const UINT8> package_list, const std::optional<EFI_GUID>& wanted) {
  ByteSpan packages = package_list.subspan(std::min(sizeof(EFI_HII_PACKAGE_LIST_HEADER), package_list.size()));
  for (ByteSpan package; !(package = TakeRecord<EFI_HII_PACKAGE_HEADER>(packages)).empty();) {
    if (ReadAt<EFI_HII_PACKAGE_HEADER>(package)->Type != EFI_HII_PACKAGE_FORMS) continue;
    std::optional<Parser> parser;
    ByteSpan opcodes = package.subspan(sizeof(EFI_HII_PACKAGE_HEADER));
    for (ByteSpan opcode; !(opcode = TakeRecord<EFI_IFR_OP_HEADER>(opcodes)).empty();) {
      if (!parser && IsWanted(opcode, wanted)) parser.emplace();
      if (parser && !parser->Add(Opcode(opcode))) return parser->Take();
    }
  }
  return std::nullopt;
}

const Form* FormSet::FindForm(EFI_FORM_ID id) const {
  const auto found = std::ranges::find_if(forms, [id](const Form& form) { return id == 0 || form.id == id; });
  return found != forms.end() ? &*found : nullptr;
}

const Statement* FormSet::FindQuestion(EFI_QUESTION_ID id) const {
  for (const Form& form : forms) {
    const auto found = std::ranges::find(form.statements, id, &Statement::Id);
    if (found != form.statements.end()) return &*found;
  }
  return nullptr;
}

}  // namespace board
