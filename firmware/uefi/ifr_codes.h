// The numbers of the internal forms representation (IFR): opcodes, value types and flags.
#pragma once

#include "uefi/hii.h"

inline constexpr UINT8 EFI_IFR_FORM_OP = 0x01;
inline constexpr UINT8 EFI_IFR_SUBTITLE_OP = 0x02;
inline constexpr UINT8 EFI_IFR_TEXT_OP = 0x03;
inline constexpr UINT8 EFI_IFR_IMAGE_OP = 0x04;
inline constexpr UINT8 EFI_IFR_ONE_OF_OP = 0x05;
inline constexpr UINT8 EFI_IFR_CHECKBOX_OP = 0x06;
inline constexpr UINT8 EFI_IFR_NUMERIC_OP = 0x07;
inline constexpr UINT8 EFI_IFR_PASSWORD_OP = 0x08;
inline constexpr UINT8 EFI_IFR_ONE_OF_OPTION_OP = 0x09;
inline constexpr UINT8 EFI_IFR_SUPPRESS_IF_OP = 0x0A;
inline constexpr UINT8 EFI_IFR_LOCKED_OP = 0x0B;
inline constexpr UINT8 EFI_IFR_ACTION_OP = 0x0C;
inline constexpr UINT8 EFI_IFR_RESET_BUTTON_OP = 0x0D;
inline constexpr UINT8 EFI_IFR_FORM_SET_OP = 0x0E;
inline constexpr UINT8 EFI_IFR_REF_OP = 0x0F;
inline constexpr UINT8 EFI_IFR_NO_SUBMIT_IF_OP = 0x10;
inline constexpr UINT8 EFI_IFR_INCONSISTENT_IF_OP = 0x11;
inline constexpr UINT8 EFI_IFR_EQ_ID_VAL_OP = 0x12;
inline constexpr UINT8 EFI_IFR_EQ_ID_ID_OP = 0x13;
inline constexpr UINT8 EFI_IFR_EQ_ID_VAL_LIST_OP = 0x14;
inline constexpr UINT8 EFI_IFR_AND_OP = 0x15;
inline constexpr UINT8 EFI_IFR_OR_OP = 0x16;
inline constexpr UINT8 EFI_IFR_NOT_OP = 0x17;
inline constexpr UINT8 EFI_IFR_RULE_OP = 0x18;
inline constexpr UINT8 EFI_IFR_GRAY_OUT_IF_OP = 0x19;
inline constexpr UINT8 EFI_IFR_DATE_OP = 0x1A;
inline constexpr UINT8 EFI_IFR_TIME_OP = 0x1B;
inline constexpr UINT8 EFI_IFR_STRING_OP = 0x1C;
inline constexpr UINT8 EFI_IFR_REFRESH_OP = 0x1D;
inline constexpr UINT8 EFI_IFR_DISABLE_IF_OP = 0x1E;
inline constexpr UINT8 EFI_IFR_ANIMATION_OP = 0x1F;
inline constexpr UINT8 EFI_IFR_TO_LOWER_OP = 0x20;
inline constexpr UINT8 EFI_IFR_TO_UPPER_OP = 0x21;
inline constexpr UINT8 EFI_IFR_MAP_OP = 0x22;
inline constexpr UINT8 EFI_IFR_ORDERED_LIST_OP = 0x23;
inline constexpr UINT8 EFI_IFR_VARSTORE_OP = 0x24;
inline constexpr UINT8 EFI_IFR_VARSTORE_NAME_VALUE_OP = 0x25;
inline constexpr UINT8 EFI_IFR_VARSTORE_EFI_OP = 0x26;
inline constexpr UINT8 EFI_IFR_VARSTORE_DEVICE_OP = 0x27;
inline constexpr UINT8 EFI_IFR_VERSION_OP = 0x28;
inline constexpr UINT8 EFI_IFR_END_OP = 0x29;
inline constexpr UINT8 EFI_IFR_MATCH_OP = 0x2A;
inline constexpr UINT8 EFI_IFR_GET_OP = 0x2B;
inline constexpr UINT8 EFI_IFR_SET_OP = 0x2C;
inline constexpr UINT8 EFI_IFR_READ_OP = 0x2D;
inline constexpr UINT8 EFI_IFR_WRITE_OP = 0x2E;
inline constexpr UINT8 EFI_IFR_EQUAL_OP = 0x2F;
inline constexpr UINT8 EFI_IFR_NOT_EQUAL_OP = 0x30;
inline constexpr UINT8 EFI_IFR_GREATER_THAN_OP = 0x31;
inline constexpr UINT8 EFI_IFR_GREATER_EQUAL_OP = 0x32;
inline constexpr UINT8 EFI_IFR_LESS_THAN_OP = 0x33;
inline constexpr UINT8 EFI_IFR_LESS_EQUAL_OP = 0x34;
inline constexpr UINT8 EFI_IFR_BITWISE_AND_OP = 0x35;
inline constexpr UINT8 EFI_IFR_BITWISE_OR_OP = 0x36;
inline constexpr UINT8 EFI_IFR_BITWISE_NOT_OP = 0x37;
inline constexpr UINT8 EFI_IFR_SHIFT_LEFT_OP = 0x38;
inline constexpr UINT8 EFI_IFR_SHIFT_RIGHT_OP = 0x39;
inline constexpr UINT8 EFI_IFR_ADD_OP = 0x3A;
inline constexpr UINT8 EFI_IFR_SUBTRACT_OP = 0x3B;
inline constexpr UINT8 EFI_IFR_MULTIPLY_OP = 0x3C;
inline constexpr UINT8 EFI_IFR_DIVIDE_OP = 0x3D;
inline constexpr UINT8 EFI_IFR_MODULO_OP = 0x3E;
inline constexpr UINT8 EFI_IFR_RULE_REF_OP = 0x3F;
inline constexpr UINT8 EFI_IFR_QUESTION_REF1_OP = 0x40;
inline constexpr UINT8 EFI_IFR_QUESTION_REF2_OP = 0x41;
inline constexpr UINT8 EFI_IFR_UINT8_OP = 0x42;
inline constexpr UINT8 EFI_IFR_UINT16_OP = 0x43;
inline constexpr UINT8 EFI_IFR_UINT32_OP = 0x44;
inline constexpr UINT8 EFI_IFR_UINT64_OP = 0x45;
inline constexpr UINT8 EFI_IFR_TRUE_OP = 0x46;
inline constexpr UINT8 EFI_IFR_FALSE_OP = 0x47;
inline constexpr UINT8 EFI_IFR_TO_UINT_OP = 0x48;
inline constexpr UINT8 EFI_IFR_TO_STRING_OP = 0x49;
inline constexpr UINT8 EFI_IFR_TO_BOOLEAN_OP = 0x4A;
inline constexpr UINT8 EFI_IFR_MID_OP = 0x4B;
inline constexpr UINT8 EFI_IFR_FIND_OP = 0x4C;
inline constexpr UINT8 EFI_IFR_TOKEN_OP = 0x4D;
inline constexpr UINT8 EFI_IFR_STRING_REF1_OP = 0x4E;
inline constexpr UINT8 EFI_IFR_STRING_REF2_OP = 0x4F;
inline constexpr UINT8 EFI_IFR_CONDITIONAL_OP = 0x50;
inline constexpr UINT8 EFI_IFR_QUESTION_REF3_OP = 0x51;
inline constexpr UINT8 EFI_IFR_ZERO_OP = 0x52;
inline constexpr UINT8 EFI_IFR_ONE_OP = 0x53;
inline constexpr UINT8 EFI_IFR_ONES_OP = 0x54;
inline constexpr UINT8 EFI_IFR_UNDEFINED_OP = 0x55;
inline constexpr UINT8 EFI_IFR_LENGTH_OP = 0x56;
inline constexpr UINT8 EFI_IFR_DUP_OP = 0x57;
inline constexpr UINT8 EFI_IFR_THIS_OP = 0x58;
inline constexpr UINT8 EFI_IFR_SPAN_OP = 0x59;
inline constexpr UINT8 EFI_IFR_VALUE_OP = 0x5A;
inline constexpr UINT8 EFI_IFR_DEFAULT_OP = 0x5B;
inline constexpr UINT8 EFI_IFR_DEFAULTSTORE_OP = 0x5C;
inline constexpr UINT8 EFI_IFR_FORM_MAP_OP = 0x5D;
inline constexpr UINT8 EFI_IFR_CATENATE_OP = 0x5E;
inline constexpr UINT8 EFI_IFR_GUID_OP = 0x5F;
inline constexpr UINT8 EFI_IFR_SECURITY_OP = 0x60;
inline constexpr UINT8 EFI_IFR_MODAL_TAG_OP = 0x61;
inline constexpr UINT8 EFI_IFR_REFRESH_ID_OP = 0x62;
inline constexpr UINT8 EFI_IFR_WARNING_IF_OP = 0x63;
inline constexpr UINT8 EFI_IFR_MATCH2_OP = 0x64;

inline constexpr UINT8 EFI_IFR_TYPE_NUM_SIZE_8 = 0x00;
inline constexpr UINT8 EFI_IFR_TYPE_NUM_SIZE_16 = 0x01;
inline constexpr UINT8 EFI_IFR_TYPE_NUM_SIZE_32 = 0x02;
inline constexpr UINT8 EFI_IFR_TYPE_NUM_SIZE_64 = 0x03;
inline constexpr UINT8 EFI_IFR_TYPE_BOOLEAN = 0x04;
inline constexpr UINT8 EFI_IFR_TYPE_TIME = 0x05;
inline constexpr UINT8 EFI_IFR_TYPE_DATE = 0x06;
inline constexpr UINT8 EFI_IFR_TYPE_STRING = 0x07;
inline constexpr UINT8 EFI_IFR_TYPE_OTHER = 0x08;
inline constexpr UINT8 EFI_IFR_TYPE_UNDEFINED = 0x09;
inline constexpr UINT8 EFI_IFR_TYPE_ACTION = 0x0A;
inline constexpr UINT8 EFI_IFR_TYPE_BUFFER = 0x0B;
inline constexpr UINT8 EFI_IFR_TYPE_REF = 0x0C;

// Flags of every question.
inline constexpr UINT8 EFI_IFR_FLAG_READ_ONLY = 0x01;
inline constexpr UINT8 EFI_IFR_FLAG_CALLBACK = 0x04;
inline constexpr UINT8 EFI_IFR_FLAG_RESET_REQUIRED = 0x10;
inline constexpr UINT8 EFI_IFR_FLAG_RECONNECT_REQUIRED = 0x40;
inline constexpr UINT8 EFI_IFR_FLAG_OPTIONS_ONLY = 0x80;

// Flags of a numeric or one-of question.
inline constexpr UINT8 EFI_IFR_NUMERIC_SIZE = 0x03;
inline constexpr UINT8 EFI_IFR_NUMERIC_SIZE_1 = 0x00;
inline constexpr UINT8 EFI_IFR_NUMERIC_SIZE_2 = 0x01;
inline constexpr UINT8 EFI_IFR_NUMERIC_SIZE_4 = 0x02;
inline constexpr UINT8 EFI_IFR_NUMERIC_SIZE_8 = 0x03;
inline constexpr UINT8 EFI_IFR_DISPLAY = 0x30;
inline constexpr UINT8 EFI_IFR_DISPLAY_INT_DEC = 0x00;
inline constexpr UINT8 EFI_IFR_DISPLAY_UINT_DEC = 0x10;
inline constexpr UINT8 EFI_IFR_DISPLAY_UINT_HEX = 0x20;

// Flags of a subtitle, a check box, an option, a string and an ordered list.
inline constexpr UINT8 EFI_IFR_FLAGS_HORIZONTAL = 0x01;
inline constexpr UINT8 EFI_IFR_CHECKBOX_DEFAULT = 0x01;
inline constexpr UINT8 EFI_IFR_CHECKBOX_DEFAULT_MFG = 0x02;
inline constexpr UINT8 EFI_IFR_OPTION_DEFAULT = 0x10;
inline constexpr UINT8 EFI_IFR_OPTION_DEFAULT_MFG = 0x20;
inline constexpr UINT8 EFI_IFR_STRING_MULTI_LINE = 0x01;
inline constexpr UINT8 EFI_IFR_UNIQUE_SET = 0x01;
inline constexpr UINT8 EFI_IFR_NO_EMPTY_SET = 0x02;

// Flags of a date and a time.
inline constexpr UINT8 EFI_QF_DATE_YEAR_SUPPRESS = 0x01;
inline constexpr UINT8 EFI_QF_DATE_MONTH_SUPPRESS = 0x02;
inline constexpr UINT8 EFI_QF_DATE_DAY_SUPPRESS = 0x04;
inline constexpr UINT8 EFI_QF_DATE_STORAGE = 0x30;
inline constexpr UINT8 QF_DATE_STORAGE_NORMAL = 0x00;
inline constexpr UINT8 QF_DATE_STORAGE_TIME = 0x10;
inline constexpr UINT8 QF_DATE_STORAGE_WAKEUP = 0x20;
inline constexpr UINT8 QF_TIME_HOUR_SUPPRESS = 0x01;
inline constexpr UINT8 QF_TIME_MINUTE_SUPPRESS = 0x02;
inline constexpr UINT8 QF_TIME_SECOND_SUPPRESS = 0x04;
inline constexpr UINT8 QF_TIME_STORAGE = 0x30;
inline constexpr UINT8 QF_TIME_STORAGE_NORMAL = 0x00;
inline constexpr UINT8 QF_TIME_STORAGE_TIME = 0x10;
inline constexpr UINT8 QF_TIME_STORAGE_WAKEUP = 0x20;

inline constexpr EFI_DEFAULT_ID EFI_HII_DEFAULT_CLASS_STANDARD = 0x0000;
inline constexpr EFI_DEFAULT_ID EFI_HII_DEFAULT_CLASS_MANUFACTURING = 0x0001;
inline constexpr EFI_DEFAULT_ID EFI_HII_DEFAULT_CLASS_SAFE = 0x0002;

// The classes of a form set.
inline constexpr EFI_GUID EFI_HII_PLATFORM_SETUP_FORMSET_GUID = "93039971-8545-4b04-b45e-32eb8326040e"_guid;
inline constexpr EFI_GUID EFI_HII_DRIVER_HEALTH_FORMSET_GUID = "f22fc20c-8cf4-45eb-8e06-ad4e50b95dd3"_guid;
