// Any bytes as the package list of a driver's setup pages, which the board's browser parses: every form set that it
// finds can be walked, and each question's default fits its width.
#include <cstdlib>

#include "board/browser/form_set.h"
#include "lib/base/bytes.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

void Walk(const board::FormSet& set) {
  const auto value_of = [](EFI_QUESTION_ID id) { return static_cast<UINT64>(id % 3); };
  for (const board::Form& form : set.forms) {
    Require(set.FindForm(form.id) != nullptr);
    for (const board::Statement& statement : form.statements) {
      size_t shown = board::IsSuppressed(statement.conditions, value_of) ? 0 : 1;
      for (const board::Option& option : statement.options)
        shown += board::IsSuppressed(option.conditions, value_of) ? 0 : 1;
      Require(shown <= statement.options.size() + 1);
      for (const EFI_DEFAULT_ID store : {EFI_HII_DEFAULT_CLASS_STANDARD, EFI_HII_DEFAULT_CLASS_MANUFACTURING}) {
        const std::optional<board::Value> value = statement.Default(store);
        Require(!value || value->size() == statement.Width());
      }
      if (statement.Question() != nullptr) Require(set.FindQuestion(statement.Id()) != nullptr);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const UINT8> list(data, size);
  if (const auto set = board::FormSet::Parse(list, std::nullopt)) Walk(*set);
  if (const auto guid = ReadAt<EFI_GUID>(list)) {
    if (const auto set = board::FormSet::Parse(list, *guid)) Walk(*set);
  }
  return 0;
}
