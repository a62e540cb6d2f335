// The consoles: text input, text output and the pointer.
#pragma once

#include "uefi/base.h"

// Declares the binary interface through which firmware reads keys, writes text and reports pointer
// movement, with the codes that travel through it. Each protocol is a table of function pointers
// that take the table itself as first argument. Input does not block: a caller waits on the
// protocol's event, then calls the read function. Output keeps its state in a mode block that the
// table points to, and the setters change it. The size assertions pin the 64-bit layout shared
// with the firmware, so members cannot be added, dropped or reordered.
inline constexpr UINT16 SCAN_NULL = 0x00;
inline constexpr UINT16 SCAN_UP = 0x01;
inline constexpr UINT16 SCAN_DOWN = 0x02;
inline constexpr UINT16 SCAN_RIGHT = 0x03;
inline constexpr UINT16 SCAN_LEFT = 0x04;
inline constexpr UINT16 SCAN_HOME = 0x05;
inline constexpr UINT16 SCAN_END = 0x06;
inline constexpr UINT16 SCAN_INSERT = 0x07;
inline constexpr UINT16 SCAN_DELETE = 0x08;
inline constexpr UINT16 SCAN_PAGE_UP = 0x09;
inline constexpr UINT16 SCAN_PAGE_DOWN = 0x0A;
inline constexpr UINT16 SCAN_F1 = 0x0B;
inline constexpr UINT16 SCAN_F2 = 0x0C;
inline constexpr UINT16 SCAN_F3 = 0x0D;
inline constexpr UINT16 SCAN_F4 = 0x0E;
inline constexpr UINT16 SCAN_F5 = 0x0F;
inline constexpr UINT16 SCAN_F6 = 0x10;
inline constexpr UINT16 SCAN_F7 = 0x11;
inline constexpr UINT16 SCAN_F8 = 0x12;
inline constexpr UINT16 SCAN_F9 = 0x13;
inline constexpr UINT16 SCAN_F10 = 0x14;
inline constexpr UINT16 SCAN_F11 = 0x15;
inline constexpr UINT16 SCAN_F12 = 0x16;
inline constexpr UINT16 SCAN_ESC = 0x17;
inline constexpr UINT16 SCAN_PAUSE = 0x48;

inline constexpr CHAR16 CHAR_NULL = 0x00;
inline constexpr CHAR16 CHAR_BACKSPACE = 0x08;
inline constexpr CHAR16 CHAR_TAB = 0x09;
inline constexpr CHAR16 CHAR_LINEFEED = 0x0A;
inline constexpr CHAR16 CHAR_CARRIAGE_RETURN = 0x0D;

// A key without a character sets ScanCode and leaves UnicodeChar zero; a printing key does the
// reverse. The up arrow reads as {0x01, 0}, and Enter as {0, 0x0D}, so test both fields.
struct EFI_INPUT_KEY {
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
};
static_assert(sizeof(EFI_INPUT_KEY) == 4);

inline constexpr EFI_GUID EFI_SIMPLE_TEXT_INPUT_PROTOCOL_GUID = "387477c1-69c7-11d2-8e39-00a0c969723b"_guid;

struct EFI_SIMPLE_TEXT_INPUT_PROTOCOL {
  // A static member takes no room in the table, so the type carries its GUID for lookups without
  // disturbing the layout.
  static constexpr const EFI_GUID& kGuid = EFI_SIMPLE_TEXT_INPUT_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* Reset)(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* self, BOOLEAN extended_verification);
  // Returns at once with EFI_NOT_READY when no key is waiting, and takes the key out of the queue
  // when one is.
  EFI_STATUS(EFIAPI* ReadKeyStroke)(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* self, EFI_INPUT_KEY* key);
  EFI_EVENT WaitForKey;
};
static_assert(sizeof(EFI_SIMPLE_TEXT_INPUT_PROTOCOL) == 24);

// The other shift bits mean something only when this one is set. 0x80000002 says that left Shift
// is down; a plain 0 says that the state is unknown, not that no modifier is held.
inline constexpr UINT32 EFI_SHIFT_STATE_VALID = 0x80000000;
inline constexpr UINT32 EFI_RIGHT_SHIFT_PRESSED = 0x001;
inline constexpr UINT32 EFI_LEFT_SHIFT_PRESSED = 0x002;
inline constexpr UINT32 EFI_RIGHT_CONTROL_PRESSED = 0x004;
inline constexpr UINT32 EFI_LEFT_CONTROL_PRESSED = 0x008;
inline constexpr UINT32 EFI_RIGHT_ALT_PRESSED = 0x010;
inline constexpr UINT32 EFI_LEFT_ALT_PRESSED = 0x020;
inline constexpr UINT32 EFI_RIGHT_LOGO_PRESSED = 0x040;
inline constexpr UINT32 EFI_LEFT_LOGO_PRESSED = 0x080;
inline constexpr UINT32 EFI_MENU_KEY_PRESSED = 0x100;
inline constexpr UINT32 EFI_SYS_REQ_PRESSED = 0x200;

using EFI_KEY_TOGGLE_STATE = UINT8;
// Plays the same part for the toggle bits: 0x84 reads as valid with Caps Lock on, while 0x04 alone
// tells nothing.
inline constexpr EFI_KEY_TOGGLE_STATE EFI_TOGGLE_STATE_VALID = 0x80;
// Asks for partial keystrokes too, so that a modifier pressed alone is reported with both key
// fields zero.
inline constexpr EFI_KEY_TOGGLE_STATE EFI_KEY_STATE_EXPOSED = 0x40;
inline constexpr EFI_KEY_TOGGLE_STATE EFI_SCROLL_LOCK_ACTIVE = 0x01;
inline constexpr EFI_KEY_TOGGLE_STATE EFI_NUM_LOCK_ACTIVE = 0x02;
inline constexpr EFI_KEY_TOGGLE_STATE EFI_CAPS_LOCK_ACTIVE = 0x04;

struct EFI_KEY_STATE {
  UINT32 KeyShiftState;
  EFI_KEY_TOGGLE_STATE KeyToggleState;
};
// Five bytes of fields and three of tail padding, which bring the size to a multiple of the
// UINT32's alignment.
static_assert(sizeof(EFI_KEY_STATE) == 8);

struct EFI_KEY_DATA {
  EFI_INPUT_KEY Key;
  EFI_KEY_STATE KeyState;
};
static_assert(sizeof(EFI_KEY_DATA) == 12);

using EFI_KEY_NOTIFY_FUNCTION = EFI_STATUS(EFIAPI*)(EFI_KEY_DATA* key);

inline constexpr EFI_GUID EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL_GUID = "dd9e7534-7762-4698-8c14-f58517a625aa"_guid;

struct EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* Reset)(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* self, BOOLEAN extended_verification);
  EFI_STATUS(EFIAPI* ReadKeyStrokeEx)(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* self, EFI_KEY_DATA* key);
  EFI_EVENT WaitForKeyEx;
  // Takes a pointer to one byte of toggle flags, which must include EFI_TOGGLE_STATE_VALID.
  EFI_STATUS(EFIAPI* SetState)(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* self, const EFI_KEY_TOGGLE_STATE* state);
  // The value stored through notify_handle is the only way to name this registration later; keep
  // it for UnregisterKeyNotify.
  EFI_STATUS(EFIAPI* RegisterKeyNotify)(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* self, const EFI_KEY_DATA* key,
                                        EFI_KEY_NOTIFY_FUNCTION notify, void** notify_handle);
  EFI_STATUS(EFIAPI* UnregisterKeyNotify)(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* self, void* notify_handle);
};
static_assert(sizeof(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL) == 48);

inline constexpr UINTN EFI_BLACK = 0x00;
inline constexpr UINTN EFI_BLUE = 0x01;
inline constexpr UINTN EFI_GREEN = 0x02;
inline constexpr UINTN EFI_CYAN = 0x03;
inline constexpr UINTN EFI_RED = 0x04;
inline constexpr UINTN EFI_MAGENTA = 0x05;
inline constexpr UINTN EFI_BROWN = 0x06;
inline constexpr UINTN EFI_LIGHTGRAY = 0x07;
// The intensity bit, equal to dark grey because that is bright black. Added to a base colour it
// gives the light one: 0x08 | 0x01 is 0x09, EFI_LIGHTBLUE.
inline constexpr UINTN EFI_BRIGHT = 0x08;
inline constexpr UINTN EFI_DARKGRAY = 0x08;
inline constexpr UINTN EFI_LIGHTBLUE = 0x09;
inline constexpr UINTN EFI_LIGHTGREEN = 0x0A;
inline constexpr UINTN EFI_LIGHTCYAN = 0x0B;
inline constexpr UINTN EFI_LIGHTRED = 0x0C;
inline constexpr UINTN EFI_LIGHTMAGENTA = 0x0D;
inline constexpr UINTN EFI_YELLOW = 0x0E;
inline constexpr UINTN EFI_WHITE = 0x0F;

// These are already shifted into bits 4 to 6, so they are ORed with a foreground: EFI_WHITE |
// EFI_BACKGROUND_BLUE is 0x1F. Passing one to EFI_TEXT_ATTR would shift it twice, 0x10 becoming
// 0x100.
inline constexpr UINTN EFI_BACKGROUND_BLACK = 0x00;
inline constexpr UINTN EFI_BACKGROUND_BLUE = 0x10;
inline constexpr UINTN EFI_BACKGROUND_GREEN = 0x20;
inline constexpr UINTN EFI_BACKGROUND_CYAN = 0x30;
inline constexpr UINTN EFI_BACKGROUND_RED = 0x40;
inline constexpr UINTN EFI_BACKGROUND_MAGENTA = 0x50;
inline constexpr UINTN EFI_BACKGROUND_BROWN = 0x60;
inline constexpr UINTN EFI_BACKGROUND_LIGHTGRAY = 0x70;
// Lies just above the three background bits, so a background colour of 8 or more in EFI_TEXT_ATTR
// would spill into it: 0x08 << 4 is 0x80.
inline constexpr UINTN EFI_WIDE_ATTRIBUTE = 0x80;

// Both arguments are foreground colours: EFI_TEXT_ATTR(EFI_WHITE, EFI_BLUE).
constexpr UINTN EFI_TEXT_ATTR(UINTN foreground, UINTN background) { return foreground | (background << 4); }

inline constexpr CHAR16 BOXDRAW_HORIZONTAL = 0x2500;
inline constexpr CHAR16 BOXDRAW_VERTICAL = 0x2502;
inline constexpr CHAR16 BOXDRAW_DOWN_RIGHT = 0x250C;
inline constexpr CHAR16 BOXDRAW_DOWN_LEFT = 0x2510;
inline constexpr CHAR16 BOXDRAW_UP_RIGHT = 0x2514;
inline constexpr CHAR16 BOXDRAW_UP_LEFT = 0x2518;
inline constexpr CHAR16 BOXDRAW_VERTICAL_RIGHT = 0x251C;
inline constexpr CHAR16 BOXDRAW_VERTICAL_LEFT = 0x2524;
inline constexpr CHAR16 BOXDRAW_DOWN_HORIZONTAL = 0x252C;
inline constexpr CHAR16 BOXDRAW_UP_HORIZONTAL = 0x2534;
inline constexpr CHAR16 BOXDRAW_VERTICAL_HORIZONTAL = 0x253C;
inline constexpr CHAR16 BOXDRAW_DOUBLE_HORIZONTAL = 0x2550;
inline constexpr CHAR16 BOXDRAW_DOUBLE_VERTICAL = 0x2551;
inline constexpr CHAR16 BLOCKELEMENT_FULL_BLOCK = 0x2588;
inline constexpr CHAR16 BLOCKELEMENT_LIGHT_SHADE = 0x2591;
inline constexpr CHAR16 GEOMETRICSHAPE_UP_TRIANGLE = 0x25B2;
inline constexpr CHAR16 GEOMETRICSHAPE_RIGHT_TRIANGLE = 0x25BA;
inline constexpr CHAR16 GEOMETRICSHAPE_DOWN_TRIANGLE = 0x25BC;
inline constexpr CHAR16 GEOMETRICSHAPE_LEFT_TRIANGLE = 0x25C4;
inline constexpr CHAR16 ARROW_LEFT = 0x2190;
inline constexpr CHAR16 ARROW_UP = 0x2191;
inline constexpr CHAR16 ARROW_RIGHT = 0x2192;
inline constexpr CHAR16 ARROW_DOWN = 0x2193;

// MaxMode is a count, so mode numbers run from 0 to MaxMode - 1. The firmware keeps these fields
// up to date; callers read them and make changes through the protocol's functions.
struct EFI_SIMPLE_TEXT_OUTPUT_MODE {
  INT32 MaxMode;
  INT32 Mode;
  INT32 Attribute;
  INT32 CursorColumn;
  INT32 CursorRow;
  BOOLEAN CursorVisible;
};
static_assert(sizeof(EFI_SIMPLE_TEXT_OUTPUT_MODE) == 24);

inline constexpr EFI_GUID EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID = "387477c2-69c7-11d2-8e39-00a0c969723b"_guid;

struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* Reset)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* self, BOOLEAN extended_verification);
  EFI_STATUS(EFIAPI* OutputString)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* self, const CHAR16* text);
  EFI_STATUS(EFIAPI* TestString)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* self, const CHAR16* text);
  // Sizes differ between modes, so ask for columns and rows before placing text. Mode 0 is 80 by
  // 25.
  EFI_STATUS(EFIAPI* QueryMode)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* self, UINTN mode, UINTN* columns, UINTN* rows);
  EFI_STATUS(EFIAPI* SetMode)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* self, UINTN mode);
  EFI_STATUS(EFIAPI* SetAttribute)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* self, UINTN attribute);
  EFI_STATUS(EFIAPI* ClearScreen)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* self);
  EFI_STATUS(EFIAPI* SetCursorPosition)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* self, UINTN column, UINTN row);
  EFI_STATUS(EFIAPI* EnableCursor)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* self, BOOLEAN visible);
  EFI_SIMPLE_TEXT_OUTPUT_MODE* Mode;
};
static_assert(sizeof(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL) == 80);

// Movement is counted since the last GetState, so each call consumes it and a caller must add up
// the values to follow a position.
struct EFI_SIMPLE_POINTER_STATE {
  INT32 RelativeMovementX;
  INT32 RelativeMovementY;
  INT32 RelativeMovementZ;
  BOOLEAN LeftButton;
  BOOLEAN RightButton;
};
static_assert(sizeof(EFI_SIMPLE_POINTER_STATE) == 16);

// Resolutions are in counts per millimetre; zero means that the device lacks that axis, so check
// before dividing by one.
struct EFI_SIMPLE_POINTER_MODE {
  UINT64 ResolutionX;
  UINT64 ResolutionY;
  UINT64 ResolutionZ;
  BOOLEAN LeftButton;
  BOOLEAN RightButton;
};
static_assert(sizeof(EFI_SIMPLE_POINTER_MODE) == 32);

inline constexpr EFI_GUID EFI_SIMPLE_POINTER_PROTOCOL_GUID = "31878c87-0b75-11d5-9a4f-0090273fc14d"_guid;

struct EFI_SIMPLE_POINTER_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_SIMPLE_POINTER_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* Reset)(EFI_SIMPLE_POINTER_PROTOCOL* self, BOOLEAN extended_verification);
  EFI_STATUS(EFIAPI* GetState)(EFI_SIMPLE_POINTER_PROTOCOL* self, EFI_SIMPLE_POINTER_STATE* state);
  EFI_EVENT WaitForInput;
  EFI_SIMPLE_POINTER_MODE* Mode;
};
static_assert(sizeof(EFI_SIMPLE_POINTER_PROTOCOL) == 32);
