// What the form browser and the form display engine share: the engine's protocol, the records of a form that the
// browser builds for it, and the user's answer.
#pragma once

#include "uefi/console.h"
#include "uefi/hii_config.h"
#include "uefi/list_link.h"

inline constexpr UINT32 DISPLAY_ACTION_DISCARD = 0x1;
inline constexpr UINT32 DISPLAY_ACTION_DEFAULT = 0x2;
inline constexpr UINT32 DISPLAY_ACTION_SUBMIT = 0x4;
inline constexpr UINT32 DISPLAY_ACTION_RESET = 0x8;
inline constexpr UINT32 DISPLAY_ACTION_EXIT = 0x10;
inline constexpr UINT32 DISPLAY_ACTION_GOTO = 0x20;
inline constexpr UINT32 DISPLAY_ACTION_NONE = 0x10000;
inline constexpr UINT32 DISPLAY_ACTION_FORM_EXIT = 0x20000;

inline constexpr UINT32 DISPLAY_ATTR_GRAYOUT = 0x1;
inline constexpr UINT32 DISPLAY_ATTR_LOCK = 0x2;
inline constexpr UINT32 DISPLAY_ATTR_READONLY = 0x4;
inline constexpr UINT32 DISPLAY_ATTR_MODAL = 0x8;

inline constexpr UINT32 DISPLAY_STATUS_SUBMIT_FAIL = 0x80000001;
inline constexpr UINT32 DISPLAY_STATUS_NO_SUBMIT_IF = 0x80000002;
inline constexpr UINT32 DISPLAY_STATUS_FORM_NOT_FOUND = 0x80000003;
inline constexpr UINT32 DISPLAY_STATUS_FORM_SUPPRESS = 0x80000004;
inline constexpr UINT32 DISPLAY_STATUS_PROTOCOL_NOT_FOUND = 0x80000005;
inline constexpr UINT32 DISPLAY_STATUS_INCONSISTENT_IF = 0x80000006;
inline constexpr UINT32 DISPLAY_STATUS_WARNING_IF = 0x80000007;
inline constexpr UINT32 DISPLAY_STATUS_SUBMIT_FAIL_NO_SUBMIT_IF = 0x80000008;
inline constexpr UINT32 DISPLAY_STATUS_RECONNECT_REQUIRED = 0x80000009;
inline constexpr UINT32 DISPLAY_STATUS_RECONNECT_FAIL = 0x8000000A;
inline constexpr UINT32 DISPLAY_STATUS_RECONNECT_SAVE_CHANGES = 0x8000000B;

// What a password check answers while no password can be set.
inline constexpr auto EFI_NOT_AVAILABLE_YET = static_cast<NamedStatus>(0xA000000000000002);

consteval UINT64 DisplaySignature(const char (&letters)[5]) {
  return static_cast<UINT64>(letters[0] | letters[1] << 8 | letters[2] << 16 | letters[3] << 24);
}

using DisplayScreenArea = EFI_SCREEN_DESCRIPTOR;

struct DisplayHiiValue {
  UINT8 Type;
  // Of strings, passwords and ordered lists. In an answer it is pool memory, which the browser frees.
  UINT8* Buffer;
  UINT16 BufferBytes;
  EFI_IFR_TYPE_VALUE Value;
};
static_assert(offsetof(DisplayHiiValue, Value) == 18 && sizeof(DisplayHiiValue) == 40);

struct DisplayFormData;

struct DisplayQuestionOption {
  static constexpr UINT64 kSignature = DisplaySignature("QOPT");

  UINT64 Signature;
  LIST_LINK Link;
  EFI_IFR_ONE_OF_OPTION* OpCode;
};

struct DisplayStatement {
  static constexpr UINT64 kSignature = DisplaySignature("FSTA");

  UINT64 Signature;
  UINT64 Version;
  LIST_LINK Link;
  EFI_IFR_OP_HEADER* OpCode;
  DisplayHiiValue QuestionValue;
  UINT64 Reserved;
  LIST_LINK NestedStatements;
  LIST_LINK Options;
  UINT32 Attribute;
  void* ReservedCheck;
  // With an empty text: success unless an old password must be given first. With null: the change was given up.
  EFI_STATUS(EFIAPI* CheckPassword)(DisplayFormData* form, DisplayStatement* statement, const CHAR16* text);
};

struct DisplayHotKey {
  static constexpr UINT64 kSignature = DisplaySignature("BHKS");

  UINT64 Signature;
  LIST_LINK Link;
  EFI_INPUT_KEY* Key;
  UINT32 Action;
  UINT16 DefaultId;
  const CHAR16* HelpText;
};

struct DisplayFormData {
  UINT64 Header[2];
  LIST_LINK Statements;
  // Those of the form set outside any form; they are never shown.
  LIST_LINK OuterStatements;
  const DisplayScreenArea* ScreenArea;
  EFI_GUID FormSetGuid;
  EFI_HII_HANDLE HiiHandle;
  EFI_FORM_ID FormId;
  EFI_STRING_ID FormTitle;
  UINT32 Attribute;
  BOOLEAN Modified;
  DisplayStatement* HighlightStatement;
  EFI_EVENT RefreshEvent;
  LIST_LINK HotKeys;
  UINT32 Reserved;
  // Other than 0, it asks for a message in place of the form.
  UINT32 BrowserStatus;
  const CHAR16* ErrorText;
};

// With an action of 0, the highlighted statement was chosen or edited.
struct DisplayUserInput {
  DisplayStatement* Highlighted;
  DisplayHiiValue NewValue;
  UINT32 Action;
  UINT16 DefaultId;
};

inline constexpr EFI_GUID FORM_DISPLAY_PROTOCOL_GUID = "9bbe29e9-fda1-41ec-ad52-452213742d2e"_guid;

struct FORM_DISPLAY_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = FORM_DISPLAY_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* FormDisplayShowForm)(DisplayFormData* form, DisplayUserInput* input);
  void(EFIAPI* FormDisplayEnd)();
  // Answers DISPLAY_ACTION_SUBMIT, DISPLAY_ACTION_DISCARD or DISPLAY_ACTION_NONE.
  UINT32(EFIAPI* FormDisplayConfirmChanges)();
};

inline constexpr EFI_GUID FORM_BROWSER_HOT_KEY_PROTOCOL_GUID = "a770c357-b693-4e6d-a6cf-d21c728e550b"_guid;

struct FORM_BROWSER_HOT_KEY_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = FORM_BROWSER_HOT_KEY_PROTOCOL_GUID;

  void* Reserved[2];
  // Replaces what the scan code did before. The board's browser copies the key and the text; another may keep the text.
  EFI_STATUS(EFIAPI* RegisterHotKey)(const EFI_INPUT_KEY* key, UINT32 action, UINT16 default_id, const CHAR16* help);
};
