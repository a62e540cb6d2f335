#include "board/browser/records.h"

#include <algorithm>

#include "lib/base/list.h"

namespace board {
namespace {

// The pages' passwords are secrets that they keep, and guard nothing here: no old one is asked for.
EFI_STATUS EFIAPI AcceptPassword(DisplayFormData* /*form*/, DisplayStatement* /*statement*/, const CHAR16* /*text*/) {
  return EFI_SUCCESS;
}

}  // namespace

EFI_IFR_TYPE_VALUE TypeValueOf(const Value& value) {
  EFI_IFR_TYPE_VALUE typed = {};
  std::copy_n(value.begin(), std::min(value.size(), sizeof(UINT64)), &typed.u8);
  return typed;
}

Records::Records(const FormSet& forms, const Form& form, const Settings& settings, std::vector<HotKey> hot_keys,
                 Place highlight)
    : data_{.FormSetGuid = forms.guid, .FormId = form.id, .FormTitle = form.title, .Modified = settings.IsModified()},
      hot_keys_(std::move(hot_keys)) {
  for (LIST_LINK* list : {&data_.Statements, &data_.OuterStatements, &data_.HotKeys}) InitEmptyList(list);
  for (HotKey& key : hot_keys_) {
    hot_key_records_.push_back({DisplayHotKey::kSignature, {}, &key.key, key.action, key.default_id, key.help.c_str()});
    LinkBefore(data_.HotKeys, hot_key_records_.back().Link);
  }
  for (const Statement& statement : forms.outer) Add(data_.OuterStatements, statement, {});

  const auto value_of = [&](EFI_QUESTION_ID id) -> UINT64 {
    const Statement* question = forms.FindQuestion(id);
    return question != nullptr ? TypeValueOf(settings.Read(*question)).u64 : 0;
  };
  LIST_LINK* nest = &data_.Statements;
  for (size_t index = 0; index < form.statements.size(); ++index) {
    Statement statement = form.statements[index];
    if (IsSuppressed(statement.conditions, value_of)) continue;
    Value value = settings.Read(statement);
    std::erase_if(statement.options, [&](const Option& option) { return IsSuppressed(option.conditions, value_of); });
    Entry& entry = Add(statement.is_nested ? *nest : data_.Statements, statement, std::move(value));
    entry.place = {statement.Id(), index};
    if (!statement.is_nested) nest = &entry.record.NestedStatements;
  }
  Highlight(highlight);
}

Records::Entry& Records::Add(LIST_LINK& list, const Statement& statement, Value value) {
  Entry& entry =
      entries_.emplace_back(Entry{.record = {}, .statement = statement, .buffer = std::move(value), .place = {}});
  DisplayStatement& record = entry.record;
  record = {.Signature = DisplayStatement::kSignature,
            .OpCode = &entry.statement.opcode.As<EFI_IFR_OP_HEADER>(),
            .QuestionValue = {.Type = statement.Type()},
            .Attribute = statement.HasFlag(EFI_IFR_FLAG_READ_ONLY) ? DISPLAY_ATTR_READONLY : 0,
            .CheckPassword = AcceptPassword};
  if (statement.Type() == EFI_IFR_TYPE_STRING || statement.Type() == EFI_IFR_TYPE_BUFFER) {
    record.QuestionValue.BufferBytes = static_cast<UINT16>(entry.buffer.size());
    // A text may fill its field, so its terminator lies beyond.
    entry.buffer.resize(entry.buffer.size() + sizeof(CHAR16));
    record.QuestionValue.Buffer = entry.buffer.data();
  } else {
    record.QuestionValue.Value = TypeValueOf(entry.buffer);
  }
  InitEmptyList(&record.NestedStatements);
  InitEmptyList(&record.Options);
  for (Option& option : entry.statement.options) {
    options_.push_back({DisplayQuestionOption::kSignature, {}, &option.opcode.As<EFI_IFR_ONE_OF_OPTION>()});
    LinkBefore(record.Options, options_.back().Link);
  }
  LinkBefore(list, record.Link);
  return entry;
}

void Records::Highlight(Place wanted) {
  for (Entry& entry : entries_) {
    if (entry.place.index == SIZE_MAX || entry.place.id != wanted.id) continue;
    const bool is_first_with_id = wanted.id != 0 && data_.HighlightStatement == nullptr;
    if (is_first_with_id || entry.place.index == wanted.index) data_.HighlightStatement = &entry.record;
  }
}

std::optional<Place> Records::PlaceOf(const DisplayStatement* record) const {
  const auto found = std::ranges::find(entries_, record, [](const Entry& entry) { return &entry.record; });
  return found != entries_.end() && found->place.index != SIZE_MAX ? std::optional(found->place) : std::nullopt;
}

}  // namespace board
