// The records of the internal forms representation (IFR), of which a form package is a sequence.
#pragma once

#include "uefi/ifr_codes.h"

// Opcodes lie back to back, so none of these records is aligned. One that ends in a value, a range or a list is only
// as long as its header says, which may be less than its size here.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunaligned-access"  // their GUIDs are read with GuidEquals and GuidCopy

struct [[gnu::packed]] EFI_HII_TIME {
  UINT8 Hour;
  UINT8 Minute;
  UINT8 Second;
};
static_assert(sizeof(EFI_HII_TIME) == 3);

struct [[gnu::packed]] EFI_HII_DATE {
  UINT16 Year;
  UINT8 Month;
  UINT8 Day;
};
static_assert(sizeof(EFI_HII_DATE) == 4);

// The value of a cross-reference question: where the link leads. It is the largest kind of value
// and so sets the size of the union below.
struct [[gnu::packed]] EFI_HII_REF {
  EFI_QUESTION_ID QuestionId;
  EFI_FORM_ID FormId;
  EFI_GUID FormSetGuid;
  EFI_STRING_ID DevicePath;
};
static_assert(sizeof(EFI_HII_REF) == 22);

// The largest member comes first, so that {} clears all of it.
union [[gnu::packed]] EFI_IFR_TYPE_VALUE {
  EFI_HII_REF ref;
  // The union doesn't record which member is live; a Type byte kept beside it does.
  UINT8 u8;
  UINT16 u16;
  UINT32 u32;
  UINT64 u64;
  BOOLEAN b;
  EFI_HII_TIME time;
  EFI_HII_DATE date;
  EFI_STRING_ID string;
};
static_assert(sizeof(EFI_IFR_TYPE_VALUE) == 22);

struct [[gnu::packed]] EFI_IFR_OP_HEADER {
  UINT8 OpCode;
  // Seven bits, so an opcode is at most 127 bytes long. A second byte of 0x86 means length 6 with
  // Scope set, as for a form that holds further opcodes.
  UINT8 Length : 7;  // with this header
  UINT8 Scope : 1;   // the opcodes up to the matching end belong to this one
};
static_assert(sizeof(EFI_IFR_OP_HEADER) == 2);

// Both are ids into the string package of the same package list, not text.
struct [[gnu::packed]] EFI_IFR_STATEMENT_HEADER {
  EFI_STRING_ID Prompt;
  EFI_STRING_ID Help;
};
static_assert(sizeof(EFI_IFR_STATEMENT_HEADER) == 4);

struct [[gnu::packed]] EFI_IFR_QUESTION_HEADER {
  EFI_IFR_STATEMENT_HEADER Header;
  EFI_QUESTION_ID QuestionId;
  EFI_VARSTORE_ID VarStoreId;  // 0: no storage
  // Which member applies depends on the kind of store VarStoreId names: a byte offset for a buffer
  // or EFI variable store, a string id for a name/value store. Find the store's opcode before
  // using either.
  union {
    UINT16 VarOffset;
    EFI_STRING_ID VarName;
  } VarStoreInfo;
  UINT8 Flags;
};
static_assert(sizeof(EFI_IFR_QUESTION_HEADER) == 11);

// Packed, so it is exactly three values wide: 3 bytes for UINT8, 24 for UINT64.
template <typename T>
struct [[gnu::packed]] EFI_IFR_RANGE {
  T MinValue;
  T MaxValue;
  T Step;
};

// The low two bits of the question's Flags choose the width: 0 to 3 stand for 1, 2, 4 and 8 bytes.
// Reading the wrong member mixes neighbouring limits together.
union [[gnu::packed]] MINMAXSTEP_DATA {
  EFI_IFR_RANGE<UINT64> u64;
  EFI_IFR_RANGE<UINT32> u32;
  EFI_IFR_RANGE<UINT16> u16;
  EFI_IFR_RANGE<UINT8> u8;
};

// The class GUIDs follow; the low two bits of Flags count them.
struct [[gnu::packed]] EFI_IFR_FORM_SET {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  EFI_STRING_ID FormSetTitle;
  EFI_STRING_ID Help;
  // With a count of 1, the opcode is 23 + 16 = 39 bytes long.
  UINT8 Flags;
};
static_assert(sizeof(EFI_IFR_FORM_SET) == 23);

// Its questions and text are the opcodes in its scope, up to the matching end.
struct [[gnu::packed]] EFI_IFR_FORM {
  EFI_IFR_OP_HEADER Header;
  EFI_FORM_ID FormId;
  EFI_STRING_ID FormTitle;
};
static_assert(sizeof(EFI_IFR_FORM) == 6);

// The methods follow, each a title and a GUID.
struct [[gnu::packed]] EFI_IFR_FORM_MAP {
  EFI_IFR_OP_HEADER Header;
  EFI_FORM_ID FormId;
};
static_assert(sizeof(EFI_IFR_FORM_MAP) == 4);

struct [[gnu::packed]] EFI_IFR_VARSTORE {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  EFI_VARSTORE_ID VarStoreId;
  // The size in bytes of the stored data, which a question's VarOffset plus its width must not
  // exceed.
  UINT16 Size;
  // One character is already in sizeof, so the name "Setup" gives 22 + 6 = 28 bytes.
  CHAR8 Name[1];  // runs on to its terminator
};
static_assert(sizeof(EFI_IFR_VARSTORE) == 23);

// Not an extension of the plain variable store: the id comes before the GUID here and after it
// there, so one can't be read as the other.
struct [[gnu::packed]] EFI_IFR_VARSTORE_EFI {
  EFI_IFR_OP_HEADER Header;
  EFI_VARSTORE_ID VarStoreId;
  EFI_GUID Guid;
  UINT32 Attributes;
  UINT16 Size;
  CHAR8 Name[1];  // runs on to its terminator
};
static_assert(sizeof(EFI_IFR_VARSTORE_EFI) == 27);

// Has no Size because its questions are stored by name and not at an offset.
struct [[gnu::packed]] EFI_IFR_VARSTORE_NAME_VALUE {
  EFI_IFR_OP_HEADER Header;
  EFI_VARSTORE_ID VarStoreId;
  EFI_GUID Guid;
};
static_assert(sizeof(EFI_IFR_VARSTORE_NAME_VALUE) == 20);

struct [[gnu::packed]] EFI_IFR_DEFAULTSTORE {
  EFI_IFR_OP_HEADER Header;
  EFI_STRING_ID DefaultName;
  EFI_DEFAULT_ID DefaultId;
};
static_assert(sizeof(EFI_IFR_DEFAULTSTORE) == 6);

struct [[gnu::packed]] EFI_IFR_DEFAULT {
  EFI_IFR_OP_HEADER Header;
  EFI_DEFAULT_ID DefaultId;
  UINT8 Type;
  // Starts at offset 5 and takes only what its type needs. A one-byte value makes the opcode 6
  // bytes long, so copy Header.Length - 5 bytes and not sizeof, which would run into the next
  // opcode.
  EFI_IFR_TYPE_VALUE Value;
};
static_assert(sizeof(EFI_IFR_DEFAULT) == 27);

// Data that the GUID's owner defines follows.
struct [[gnu::packed]] EFI_IFR_GUID {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
};
static_assert(sizeof(EFI_IFR_GUID) == 18);

struct [[gnu::packed]] EFI_IFR_SUBTITLE {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_STATEMENT_HEADER Statement;
  UINT8 Flags;
};
static_assert(sizeof(EFI_IFR_SUBTITLE) == 7);

struct [[gnu::packed]] EFI_IFR_TEXT {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_STATEMENT_HEADER Statement;
  EFI_STRING_ID TextTwo;
};
static_assert(sizeof(EFI_IFR_TEXT) == 8);

struct [[gnu::packed]] EFI_IFR_RESET_BUTTON {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_STATEMENT_HEADER Statement;
  // Chooses which set of defaults the button loads, matching the id in a default store.
  EFI_DEFAULT_ID DefaultId;
};
static_assert(sizeof(EFI_IFR_RESET_BUTTON) == 8);

// The four reference records share one opcode and only Header.Length tells them apart: 15, 17, 33
// or 35 bytes. Each repeats the one before and adds to its end, so check the length before reading
// the later fields.
struct [[gnu::packed]] EFI_IFR_REF {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  EFI_FORM_ID FormId;
};
static_assert(sizeof(EFI_IFR_REF) == 15);

struct [[gnu::packed]] EFI_IFR_REF2 {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  EFI_FORM_ID FormId;
  EFI_QUESTION_ID QuestionId;
};
static_assert(sizeof(EFI_IFR_REF2) == 17);

struct [[gnu::packed]] EFI_IFR_REF3 {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  EFI_FORM_ID FormId;
  EFI_QUESTION_ID QuestionId;
  EFI_GUID FormSetId;
};
static_assert(sizeof(EFI_IFR_REF3) == 33);

struct [[gnu::packed]] EFI_IFR_REF4 {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  EFI_FORM_ID FormId;
  EFI_QUESTION_ID QuestionId;
  EFI_GUID FormSetId;
  // A string id whose text spells out the device path, not a binary path.
  EFI_STRING_ID DevicePath;
};
static_assert(sizeof(EFI_IFR_REF4) == 35);

struct [[gnu::packed]] EFI_IFR_ACTION {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  // Id of a configuration string that is applied when the user picks the action.
  EFI_STRING_ID QuestionConfig;
};
static_assert(sizeof(EFI_IFR_ACTION) == 15);

struct [[gnu::packed]] EFI_IFR_CHECKBOX {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  UINT8 Flags;
};
static_assert(sizeof(EFI_IFR_CHECKBOX) == 14);

struct [[gnu::packed]] EFI_IFR_NUMERIC {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  UINT8 Flags;
  // Starts at offset 14, so a 16-bit question, with Flags' low bits 1, is 14 + 6 = 20 bytes long
  // and not 38.
  MINMAXSTEP_DATA data;
};
static_assert(sizeof(EFI_IFR_NUMERIC) == 38);

// Same layout as the numeric question, but the choices come from the option opcodes in its scope.
struct [[gnu::packed]] EFI_IFR_ONE_OF {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  UINT8 Flags;
  MINMAXSTEP_DATA data;
};
static_assert(sizeof(EFI_IFR_ONE_OF) == 38);

struct [[gnu::packed]] EFI_IFR_ONE_OF_OPTION {
  EFI_IFR_OP_HEADER Header;
  EFI_STRING_ID Option;
  UINT8 Flags;
  UINT8 Type;
  // Starts at offset 6, so an option with a one-byte value is 7 bytes long.
  EFI_IFR_TYPE_VALUE Value;
};
static_assert(sizeof(EFI_IFR_ONE_OF_OPTION) == 28);

struct [[gnu::packed]] EFI_IFR_ORDERED_LIST {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  // The capacity of the stored array, which may exceed the number of options. The element width is
  // not here and comes from the options' Type.
  UINT8 MaxContainers;
  UINT8 Flags;
};
static_assert(sizeof(EFI_IFR_ORDERED_LIST) == 15);

struct [[gnu::packed]] EFI_IFR_STRING {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  UINT8 MinSize;
  // Counts characters: 20 takes 40 bytes of storage.
  UINT8 MaxSize;
  UINT8 Flags;
};
static_assert(sizeof(EFI_IFR_STRING) == 16);

// Its limits are 16 bits wide and no Flags follow, so it can't be read as a string question.
struct [[gnu::packed]] EFI_IFR_PASSWORD {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  UINT16 MinSize;
  UINT16 MaxSize;
};
static_assert(sizeof(EFI_IFR_PASSWORD) == 17);

struct [[gnu::packed]] EFI_IFR_DATE {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  UINT8 Flags;
};
static_assert(sizeof(EFI_IFR_DATE) == 14);

struct [[gnu::packed]] EFI_IFR_TIME {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  UINT8 Flags;
};
static_assert(sizeof(EFI_IFR_TIME) == 14);

// The condition is not in the record: it is the expression formed by the opcodes in its scope. If
// that is true, submitting is refused and Error is shown.
struct [[gnu::packed]] EFI_IFR_NO_SUBMIT_IF {
  EFI_IFR_OP_HEADER Header;
  EFI_STRING_ID Error;
};
static_assert(sizeof(EFI_IFR_NO_SUBMIT_IF) == 4);

// Laid out like the record above, but tested when the question's value is checked, not only on
// submission.
struct [[gnu::packed]] EFI_IFR_INCONSISTENT_IF {
  EFI_IFR_OP_HEADER Header;
  EFI_STRING_ID Error;
};
static_assert(sizeof(EFI_IFR_INCONSISTENT_IF) == 4);

struct [[gnu::packed]] EFI_IFR_WARNING_IF {
  EFI_IFR_OP_HEADER Header;
  EFI_STRING_ID Warning;
  // In seconds; 0 leaves the warning up until the user answers.
  UINT8 TimeOut;
};
static_assert(sizeof(EFI_IFR_WARNING_IF) == 5);

struct [[gnu::packed]] EFI_IFR_REFRESH {
  EFI_IFR_OP_HEADER Header;
  // In seconds; 0 means no periodic refresh.
  UINT8 RefreshInterval;
};
static_assert(sizeof(EFI_IFR_REFRESH) == 3);

// Refreshes the question when an event of this group is signalled, instead of by polling.
struct [[gnu::packed]] EFI_IFR_REFRESH_ID {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID RefreshEventGroupId;
};
static_assert(sizeof(EFI_IFR_REFRESH_ID) == 18);

// Puts true or false on the expression stack. The constant is 16 bits wide, so larger values can't
// be compared this way.
struct [[gnu::packed]] EFI_IFR_EQ_ID_VAL {
  EFI_IFR_OP_HEADER Header;
  EFI_QUESTION_ID QuestionId;
  UINT16 Value;
};
static_assert(sizeof(EFI_IFR_EQ_ID_VAL) == 6);

struct [[gnu::packed]] EFI_IFR_EQ_ID_ID {
  EFI_IFR_OP_HEADER Header;
  EFI_QUESTION_ID QuestionId1;
  EFI_QUESTION_ID QuestionId2;
};
static_assert(sizeof(EFI_IFR_EQ_ID_ID) == 6);

// ListLength 16-bit values follow.
struct [[gnu::packed]] EFI_IFR_EQ_ID_VAL_LIST {
  EFI_IFR_OP_HEADER Header;
  EFI_QUESTION_ID QuestionId;
  // Counts values, not bytes: 3 values make an opcode of 6 + 3 * 2 = 12 bytes. The 127-byte limit
  // leaves room for 60.
  UINT16 ListLength;
};
static_assert(sizeof(EFI_IFR_EQ_ID_VAL_LIST) == 6);

// Puts the question's current value on the expression stack for later opcodes to use.
struct [[gnu::packed]] EFI_IFR_QUESTION_REF1 {
  EFI_IFR_OP_HEADER Header;
  EFI_QUESTION_ID QuestionId;
};
static_assert(sizeof(EFI_IFR_QUESTION_REF1) == 4);

#pragma clang diagnostic pop
