// The PCI configuration header: the registers that software acts on.
#pragma once

#include "uefi/base.h"

inline constexpr UINT8 PCI_MAX_BUS = 0xFF;
inline constexpr UINT8 PCI_MAX_DEVICE = 0x1F;
inline constexpr UINT8 PCI_MAX_FUNC = 7;

inline constexpr UINT32 PCI_HEADER_SIZE = 0x40;
inline constexpr UINT32 PCI_MAX_CONFIG_OFFSET = 0x100;
inline constexpr UINT32 PCI_EXP_MAX_CONFIG_OFFSET = 0x1000;

inline constexpr UINT8 PCI_VENDOR_ID_OFFSET = 0x00;
inline constexpr UINT8 PCI_DEVICE_ID_OFFSET = 0x02;
inline constexpr UINT8 PCI_COMMAND_OFFSET = 0x04;
inline constexpr UINT8 PCI_PRIMARY_STATUS_OFFSET = 0x06;
inline constexpr UINT8 PCI_CLASSCODE_OFFSET = 0x09;
inline constexpr UINT8 PCI_CACHELINE_SIZE_OFFSET = 0x0C;
inline constexpr UINT8 PCI_HEADER_TYPE_OFFSET = 0x0E;
inline constexpr UINT8 PCI_BIST_OFFSET = 0x0F;
inline constexpr UINT8 PCI_BASE_ADDRESSREG_OFFSET = 0x10;
inline constexpr UINT8 PCI_CARDBUS_CAPABILITY_POINTER_OFFSET = 0x14;
inline constexpr UINT8 PCI_BRIDGE_PRIMARY_BUS_REGISTER_OFFSET = 0x18;
inline constexpr UINT8 PCI_CAPABILITY_POINTER_OFFSET = 0x34;
inline constexpr UINT8 PCI_INT_LINE_OFFSET = 0x3C;
inline constexpr UINT8 PCI_BRIDGE_CONTROL_REGISTER_OFFSET = 0x3E;

inline constexpr UINT16 PCI_ABSENT_VENDOR_ID = 0xFFFF;
inline constexpr UINT16 PCI_COMMAND_IO_SPACE = 0x01;
inline constexpr UINT16 PCI_COMMAND_MEMORY_SPACE = 0x02;
inline constexpr UINT16 PCI_STATUS_CAPABILITY = 0x10;
inline constexpr UINT8 PCI_CAPABILITY_ID_PCIEXP = 0x10;

inline constexpr UINT8 HEADER_TYPE_DEVICE = 0;
inline constexpr UINT8 HEADER_TYPE_PCI_TO_PCI_BRIDGE = 1;
inline constexpr UINT8 HEADER_TYPE_CARDBUS_BRIDGE = 2;
inline constexpr UINT8 HEADER_LAYOUT_CODE = 0x7F;
inline constexpr UINT8 HEADER_TYPE_MULTI_FUNCTION = 0x80;

inline constexpr UINT32 PCI_MAX_BAR = 6;
inline constexpr UINT32 PCI_BRIDGE_MAX_BAR = 2;
inline constexpr UINT32 PCI_BAR_IO = 0x1;
inline constexpr UINT32 PCI_BAR_KIND_MASK = 0x7;
inline constexpr UINT32 PCI_BAR_MEMORY_32 = 0x0;
inline constexpr UINT32 PCI_BAR_MEMORY_64 = 0x4;
inline constexpr UINT32 PCI_BAR_PREFETCHABLE = 0x8;
// The low bits, which are no part of the address.
inline constexpr UINT32 PCI_BAR_IO_FLAGS = 0x3;
inline constexpr UINT32 PCI_BAR_MEMORY_FLAGS = 0xF;
