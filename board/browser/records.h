// One form as the display engine reads it: linked records over copies of the opcodes and values.
#pragma once

#include <deque>

#include "board/browser/settings.h"
#include "uefi/form_display.h"

namespace board {

struct HotKey {
  EFI_INPUT_KEY key;
  UINT32 action;
  UINT16 default_id;
  std::u16string help;
};

// Which statement of a form is meant, even after the form has been rebuilt: the one with the id, else the one there.
struct Place {
  EFI_QUESTION_ID id = 0;
  size_t index = SIZE_MAX;
};

class Records {
 public:
  // Leaves out what is suppressed.
  Records(const FormSet& forms, const Form& form, const Settings& settings, std::vector<HotKey> hot_keys,
          Place highlight);
  Records(const Records&) = delete;

  DisplayFormData& Data() { return data_; }
  // None for a record that is not one of the form's.
  std::optional<Place> PlaceOf(const DisplayStatement* record) const;

 private:
  struct Entry {
    DisplayStatement record;
    Statement statement;
    Value buffer;
    Place place;
  };

  Entry& Add(LIST_LINK& list, const Statement& statement, Value value);
  void Highlight(Place wanted);

  DisplayFormData data_ = {};
  std::deque<Entry> entries_;
  std::deque<DisplayQuestionOption> options_;
  std::vector<HotKey> hot_keys_;
  std::deque<DisplayHotKey> hot_key_records_;
};

// A value as the engine and a driver's callback are given it, where that is not a buffer.
EFI_IFR_TYPE_VALUE TypeValueOf(const Value& value);

}  // namespace board
