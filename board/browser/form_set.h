// A form set, parsed from its opcodes. It owns all that it refers to.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "uefi/ifr.h"

namespace board {

// A value as a storage holds it.
using Value = std::vector<UINT8>;

// The bytes of one opcode, with zeros behind them so that any record can be laid over them.
class Opcode {
 public:
  explicit Opcode(std::span<const UINT8> bytes) { std::copy(bytes.begin(), bytes.end(), bytes_); }

  UINT8 Code() const { return bytes_[0]; }
  template <typename Record>
  const Record& As() const {
    static_assert(sizeof(Record) <= sizeof(bytes_) && alignof(Record) == 1);
    return *reinterpret_cast<const Record*>(bytes_);
  }
  template <typename Record>
  Record& As() {
    return *reinterpret_cast<Record*>(bytes_);
  }

 private:
  UINT8 bytes_[128] = {};
};

// What hides an element: the expressions, in postfix order, of all the suppress-ifs around it.
using Conditions = std::vector<std::vector<Opcode>>;
// `value_of` gives a question's value as a number. An expression that cannot be worked out hides nothing.
bool IsSuppressed(const Conditions& conditions, const std::function<UINT64(EFI_QUESTION_ID)>& value_of);

struct Option {
  Opcode opcode;
  Conditions conditions;
};

struct Statement {
  // Null for what is no question.
  const EFI_IFR_QUESTION_HEADER* Question() const;
  EFI_QUESTION_ID Id() const { return Question() != nullptr ? Question()->QuestionId : 0; }
  bool HasFlag(UINT8 flag) const { return Question() != nullptr && (Question()->Flags & flag) != 0; }

  // The EFI_IFR_TYPE_ of its value, and the bytes that it takes: none for a statement without one.
  UINT8 Type() const;
  size_t Width() const;
  std::optional<Value> Default(EFI_DEFAULT_ID store) const;

  Opcode opcode;
  Conditions conditions = {};
  std::vector<Option> options = {};
  std::vector<Opcode> defaults = {};
  // It lies in the scope of the last subtitle that does not.
  bool is_nested = false;
};

struct Form {
  EFI_FORM_ID id;
  EFI_STRING_ID title;
  std::vector<Statement> statements = {};
};

struct StorageDeclaration {
  EFI_VARSTORE_ID id;
  EFI_GUID guid;
  std::u16string name;
  size_t size;
};

struct FormSet {
  // The one of a package list that has the GUID as its own or as a class, or without a GUID the first.
  static std::optional<FormSet> Parse(std::span<const UINT8> package_list, const std::optional<EFI_GUID>& wanted);

  // For 0, the first. Both give null when there is none.
  const Form* FindForm(EFI_FORM_ID id) const;
  const Statement* FindQuestion(EFI_QUESTION_ID id) const;

  EFI_GUID guid = {};
  // The form set's own opcode, and the extensions outside any form.
  std::vector<Statement> outer;
  std::vector<StorageDeclaration> storages;
  std::vector<Form> forms;
};

}  // namespace board
