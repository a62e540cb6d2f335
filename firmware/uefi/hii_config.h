// The protocols that carry configuration strings: routing (the firmware's), access (a setup page's) and the browser.
#pragma once

#include "uefi/device_path.h"
#include "uefi/ifr.h"

// Moves setup settings as text between the browser, the firmware's router and the drivers that own
// the pages. The router reads the GUID, name and device path at the head of a string, finds the
// access protocol they belong to and passes the request to its ExtractConfig or RouteConfig.
// SendForm starts the browser, which loads and saves values by this path and reports events on
// single questions to Callback. BlockToConfig and ConfigToBlock let a driver keep its settings as
// a plain structure and leave the text to the router.
inline constexpr EFI_GUID EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID = "587e72d7-cc50-4f79-8209-ca291fc1a10f"_guid;

// Progress points into the caller's own text: at its terminator on success, else at the '&' before what failed.
struct EFI_HII_CONFIG_ROUTING_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID;

  // Results is allocated by the callee and freed by the caller.
  EFI_STATUS(EFIAPI* ExtractConfig)(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This, const CHAR16* Request,
                                    const CHAR16** Progress, EFI_STRING* Results);
  EFI_STATUS(EFIAPI* ExportConfig)(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This, EFI_STRING* Results);
  EFI_STATUS(EFIAPI* RouteConfig)(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This, const CHAR16* Configuration,
                                  const CHAR16** Progress);
  // Turns the bytes each request element names into text. OFFSET=4&WIDTH=2 over the bytes 34 12
  // (hex) gives VALUE=1234, as the number is little-endian in Block, and BlockSize must be at
  // least 6.
  EFI_STATUS(EFIAPI* BlockToConfig)(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This, const CHAR16* ConfigRequest,
                                    const UINT8* Block, UINTN BlockSize, EFI_STRING* Config, const CHAR16** Progress);
  // Bytes that the text doesn't name keep their contents, so load Block with the current settings
  // first. On success BlockSize becomes the index of the last byte written, not a count:
  // OFFSET=4&WIDTH=2 leaves 5.
  EFI_STATUS(EFIAPI* ConfigToBlock)(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This, const CHAR16* ConfigResp, UINT8* Block,
                                    UINTN* BlockSize, const CHAR16** Progress);
  // AltCfgId goes by address because 0 is itself a valid default id, so only a null pointer can
  // mean that none is given.
  EFI_STATUS(EFIAPI* GetAltConfig)(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This, const CHAR16* ConfigResp,
                                   const EFI_GUID* Guid, const CHAR16* Name, const EFI_DEVICE_PATH_PROTOCOL* DevicePath,
                                   const UINT16* AltCfgId, EFI_STRING* AltCfgResp);
};
static_assert(sizeof(EFI_HII_CONFIG_ROUTING_PROTOCOL) == 48);

using EFI_BROWSER_ACTION = UINTN;
// Sent before a new value is accepted; an error from Callback rejects the value.
inline constexpr EFI_BROWSER_ACTION EFI_BROWSER_ACTION_CHANGING = 0;
inline constexpr EFI_BROWSER_ACTION EFI_BROWSER_ACTION_CHANGED = 1;
inline constexpr EFI_BROWSER_ACTION EFI_BROWSER_ACTION_RETRIEVE = 2;
inline constexpr EFI_BROWSER_ACTION EFI_BROWSER_ACTION_FORM_OPEN = 3;
inline constexpr EFI_BROWSER_ACTION EFI_BROWSER_ACTION_FORM_CLOSE = 4;
inline constexpr EFI_BROWSER_ACTION EFI_BROWSER_ACTION_SUBMITTED = 5;
// The default actions are 0x1000 plus the default id, so id 1, manufacturing, gives 0x1001.
inline constexpr EFI_BROWSER_ACTION EFI_BROWSER_ACTION_DEFAULT_STANDARD = 0x1000;
inline constexpr EFI_BROWSER_ACTION EFI_BROWSER_ACTION_DEFAULT_MANUFACTURING = 0x1001;
inline constexpr EFI_BROWSER_ACTION EFI_BROWSER_ACTION_DEFAULT_SAFE = 0x1002;

using EFI_BROWSER_ACTION_REQUEST = UINTN;
// These are alternatives and not bits: 3 means exit, not reset with submit.
inline constexpr EFI_BROWSER_ACTION_REQUEST EFI_BROWSER_ACTION_REQUEST_NONE = 0;
inline constexpr EFI_BROWSER_ACTION_REQUEST EFI_BROWSER_ACTION_REQUEST_RESET = 1;
inline constexpr EFI_BROWSER_ACTION_REQUEST EFI_BROWSER_ACTION_REQUEST_SUBMIT = 2;
inline constexpr EFI_BROWSER_ACTION_REQUEST EFI_BROWSER_ACTION_REQUEST_EXIT = 3;
inline constexpr EFI_BROWSER_ACTION_REQUEST EFI_BROWSER_ACTION_REQUEST_FORM_SUBMIT_EXIT = 4;
inline constexpr EFI_BROWSER_ACTION_REQUEST EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD_EXIT = 5;
inline constexpr EFI_BROWSER_ACTION_REQUEST EFI_BROWSER_ACTION_REQUEST_FORM_APPLY = 6;
inline constexpr EFI_BROWSER_ACTION_REQUEST EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD = 7;
inline constexpr EFI_BROWSER_ACTION_REQUEST EFI_BROWSER_ACTION_REQUEST_RECONNECT = 8;

inline constexpr EFI_GUID EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID = "330d4706-f2a0-4e4f-a369-b66fa8d54385"_guid;

struct EFI_HII_CONFIG_ACCESS_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* ExtractConfig)(const EFI_HII_CONFIG_ACCESS_PROTOCOL* This, const CHAR16* Request,
                                    const CHAR16** Progress, EFI_STRING* Results);
  EFI_STATUS(EFIAPI* RouteConfig)(const EFI_HII_CONFIG_ACCESS_PROTOCOL* This, const CHAR16* Configuration,
                                  const CHAR16** Progress);
  // Type tells which member of Value is live, so test it before reading or writing Value.
  // ActionRequest is an output, by which the driver asks the browser for a further step.
  EFI_STATUS(EFIAPI* Callback)(const EFI_HII_CONFIG_ACCESS_PROTOCOL* This, EFI_BROWSER_ACTION Action,
                               EFI_QUESTION_ID QuestionId, UINT8 Type, EFI_IFR_TYPE_VALUE* Value,
                               EFI_BROWSER_ACTION_REQUEST* ActionRequest);
};
static_assert(sizeof(EFI_HII_CONFIG_ACCESS_PROTOCOL) == 24);

inline constexpr EFI_GUID EFI_FORM_BROWSER2_PROTOCOL_GUID = "b9d4c360-bcfb-4f9b-9298-53c136982258"_guid;

// Measured in character cells, not pixels. Passing null to SendForm leaves the size to the
// browser.
struct EFI_SCREEN_DESCRIPTOR {
  UINTN LeftColumn;
  UINTN RightColumn;
  UINTN TopRow;
  UINTN BottomRow;
};
static_assert(sizeof(EFI_SCREEN_DESCRIPTOR) == 32);

struct EFI_FORM_BROWSER2_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_FORM_BROWSER2_PROTOCOL_GUID;

  // Runs the browser and returns only when the user leaves it. Handles has HandleCount entries.
  EFI_STATUS(EFIAPI* SendForm)(const EFI_FORM_BROWSER2_PROTOCOL* This, const EFI_HII_HANDLE* Handles, UINTN HandleCount,
                               const EFI_GUID* FormSetGuid, EFI_FORM_ID FormId,
                               const EFI_SCREEN_DESCRIPTOR* ScreenDimensions,
                               EFI_BROWSER_ACTION_REQUEST* ActionRequest);
  // RetrieveData sets the direction: true copies the browser's unsaved values out to ResultsData,
  // false puts ResultsData in their place. ResultsDataSize counts bytes, not characters.
  EFI_STATUS(EFIAPI* BrowserCallback)(const EFI_FORM_BROWSER2_PROTOCOL* This, UINTN* ResultsDataSize,
                                      EFI_STRING ResultsData, BOOLEAN RetrieveData, const EFI_GUID* VariableGuid,
                                      const CHAR16* VariableName);
};
static_assert(sizeof(EFI_FORM_BROWSER2_PROTOCOL) == 16);
