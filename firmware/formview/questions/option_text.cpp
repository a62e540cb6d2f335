/*
 * Chooses by opcode how a statement's value reads in the option column. Values with a list of
 * options are matched against it through the functions of values.h, and a value that doesn't fit
 * is flagged as a mismatch instead of failing. CorrectedValue then builds an answer for such a
 * question.
 */
#include "formview/questions/option_text.h"

#include "formview/questions/values.h"
#include "lib/services/console.h"

namespace formview {
namespace {

// Empty for a way of display that the standard doesn't define.
Result<String> FormatNumericValue(const DisplayStatement& question) {
  const DisplayHiiValue& value = question.QuestionValue;
  switch (RangeOf(question).display) {
    // The stored bytes 0xFF of a one-byte number read as -1 here, and as 255 in the unsigned case.
    case EFI_IFR_DISPLAY_INT_DEC: return Format(u"%ld", SignExtended(NumberOf(value), NumberWidth(value.Type)));
    case EFI_IFR_DISPLAY_UINT_DEC: return Format(u"%lu", NumberOf(value));
    case EFI_IFR_DISPLAY_UINT_HEX: {
      String digits = TRY(Format(u"%lx", NumberOf(value)));
      // Relies on Format giving capital digits: 1F becomes 1f. Decimal digits lie below A and
      // stay.
      for (CHAR16& digit : digits) digit += digit >= u'A' ? u'a' - u'A' : 0;
      return digits;
    }
    default: return String();
  }
}

Result<void> AppendOption(String& text, const DisplayQuestionOption& option, EFI_HII_HANDLE handle) {
  // The option's text may end in wide glyphs, so the mark switches back before the closing
  // bracket.
  return StrAppendFormat(text, u"<%s%c>", TRY(TextOf(option, handle)), kNarrowGlyphs);
}

const DisplayQuestionOption* FirstOption(const DisplayStatement& question) {
  return RecordsOf<DisplayQuestionOption>(question.Options).First();
}

Result<OptionText> OneOfText(const DisplayStatement& question, EFI_HII_HANDLE handle) {
  // A question without options has nothing to show, and this is no mismatch.
  if (FirstOption(question) == nullptr) return OptionText();
  const DisplayQuestionOption* chosen = FindOptionByValue(question, question.QuestionValue, handle);
  OptionText shown = {.is_mismatch = chosen == nullptr};
  // An unmatched value shows the first option, the same one that CorrectedValue answers with.
  TRY(AppendOption(shown.text, chosen != nullptr ? *chosen : *FirstOption(question), handle));
  return shown;
}

Result<OptionText> OrderedListText(const DisplayStatement& list, EFI_HII_HANDLE handle) {
  // Must come before the reordering, which reads the type of the first option.
  if (FirstOption(list) == nullptr) return OptionText();
  const Ordering ordering = TRY(ReorderOptionsByValue(list));
  OptionText shown = {.is_mismatch = ordering.has_unknown_value || ordering.lacks_option};
  for (const DisplayQuestionOption* option : ordering.options) {
    TRY(AppendOption(shown.text, *option, handle));
    // Every entry ends its line, the last one too.
    TRY(shown.text.Append(CHAR_CARRIAGE_RETURN));
  }
  return shown;
}

}  // namespace

Result<OptionText> GetOptionText(const DisplayStatement& statement, EFI_HII_HANDLE handle) {
  switch (KindOf(statement)) {
    case EFI_IFR_ONE_OF_OP: return OneOfText(statement, handle);
    case EFI_IFR_ORDERED_LIST_OP: return OrderedListText(statement, handle);
    case EFI_IFR_CHECKBOX_OP: return OptionText{TRY(String::Copy(statement.QuestionValue.Value.b ? u"[X]" : u"[ ]"))};
    case EFI_IFR_NUMERIC_OP: {
      const String number = TRY(FormatNumericValue(statement));
      return OptionText{TRY(String::Join({u"[", number, u"]"}))};
    }
    case EFI_IFR_STRING_OP: {
      String text = TRY(StringValueOf(statement));
      // An empty value would leave the painter nothing to highlight in the option column.
      if (text.empty()) TRY(text.Append(u'_'));
      return OptionText{std::move(text)};
    }
    default: return OptionText();
  }
}

Result<DisplayHiiValue> CorrectedValue(const DisplayStatement& question) {
  // The question must have at least one option, as it has whenever GetOptionText reports a
  // mismatch.
  if (KindOf(question) == EFI_IFR_ONE_OF_OP) return AnswerWithOption(*FirstOption(question));
  const Ordering ordering = TRY(ReorderOptionsByValue(question));
  // With options 1, 2, 3 and room for three, a stored 3, 1 becomes 3, 1, 2. A stored 3, 9 holds an
  // unknown value, so the whole order is given up for 1, 2, 3.
  if (ordering.has_unknown_value) return AnswerWithOrder(question, TRY(OptionsOf(question)));
  return AnswerWithOrder(question, ordering.options);
}

Result<String> StringValueOf(const DisplayStatement& question) {
  return StringFromBytes(BufferOf(question.QuestionValue));
}

}  // namespace formview
