// What the boot maintenance manager and the form browser exchange. The layouts are fixed: configuration strings name
// fields by their offsets.
#pragma once

#include <array>

#include "lib/hii/forms.h"

namespace bootvane {

// The places that each list has.
inline constexpr size_t kListPlaces = 100;

// One byte for each entry of a menu.
using ByteList = std::array<UINT8, kListPlaces>;
// Option numbers plus one; 0 ends the list.
using OrderList = std::array<UINT32, kListPlaces>;

struct DeleteMarks {
  ByteList deletes;
  // Which of them the user has set since the last commit.
  ByteList touched;
};

inline constexpr size_t kConsoleKinds = 3;
inline constexpr size_t kLegacyTypes = 5;

struct BmmData {
  UINT16 AutoBootTimeout;
  // A position among the boot options; their count stands for none.
  UINT16 BootNextIndex;
  UINT8 reserved[518];
  // Input, output and standard error.
  ByteList ConsoleSelected[kConsoleKinds];
  UINT8 padding[2];
  OrderList BootOptionOrder;
  OrderList DriverOptionOrder;
  DeleteMarks BootOptionDel;
  DeleteMarks DriverOptionDel;
  // Rows of the tables of terminals.h.
  ByteList COMBaudRate;
  ByteList COMDataRate;
  ByteList COMStopBits;
  ByteList COMParity;
  ByteList COMTerminal;
  ByteList COMFlowCtrl;
  // Floppy, hard disk, CD-ROM, network and BEV.
  ByteList LegacyOrder[kLegacyTypes];
  // A bit for each BBS index, the highest bit first.
  std::array<UINT8, 32> LegacyDisabledMap;
  UINT16 ConOutModeIndex;
  UINT8 end_padding[2];
};
static_assert(offsetof(BmmData, ConsoleSelected) == 522 && offsetof(BmmData, BootOptionOrder) == 824);
static_assert(offsetof(BmmData, BootOptionDel) == 1624 && offsetof(BmmData, COMBaudRate) == 2024);
static_assert(offsetof(BmmData, LegacyOrder) == 2624 && offsetof(BmmData, ConOutModeIndex) == 3156);
static_assert(sizeof(BmmData) == 3160);

// A text may fill its field, and then has no terminator.
struct NewOptionTexts {
  CHAR16 description[75];
  CHAR16 optional_data[127];
};

struct FeData {
  NewOptionTexts NewBoot;
  NewOptionTexts NewDriver;
  BOOLEAN BootFieldsEdited;
  BOOLEAN DriverFieldsEdited;
  UINT8 reserved;
  UINT8 NewDriverReconnect;
};
static_assert(offsetof(FeData, NewDriver) == 404 && sizeof(FeData) == 812);

inline constexpr EFI_GUID BOOT_MAINTENANCE_MANAGER_FORMSET_GUID = "642237c7-35d4-472d-8365-12e0ccf27a22"_guid;
inline constexpr EFI_GUID FILE_EXPLORER_FORMSET_GUID = "1f2d63e1-febd-4dc7-9cc5-ba2b1cef9c5b"_guid;

inline constexpr ifr::Storage kBmmStorage = {BOOT_MAINTENANCE_MANAGER_FORMSET_GUID, u"BmmData", 0x1000,
                                             sizeof(BmmData)};
inline constexpr ifr::Storage kFeStorage = {FILE_EXPLORER_FORMSET_GUID, u"FeData", 0x1000, sizeof(FeData)};

}  // namespace bootvane
