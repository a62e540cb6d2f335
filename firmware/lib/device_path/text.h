// Device paths as text, such as "PciRoot(0x0)/Pci(0x1,0x0)/\efi\boot\x.efi". Nodes are joined by "/", instances by ",".
#pragma once

#include "lib/device_path/device_path.h"

struct PathTextStyle {
  bool display_only = false;     // the short forms of ATAPI, IPv4, IPv6, CD-ROM and BBS nodes, which lose fields
  bool allow_shortcuts = false;  // names for the standard's vendor nodes, and the short form of AcpiEx
};

// A node that is unknown, too short for its kind or holds an unterminated string is shown as its bytes: "Msg(30,ABCD)".
// These fail only for want of memory.
Result<String> DevPathRenderText(DeviceNodes path, PathTextStyle style = {});
Result<String> DevNodeRenderText(DeviceNodeView node, PathTextStyle style = {});

// A node's text without a known name is a file's name, and missing or malformed words read as 0.
// EFI_INVALID_PARAMETER for an empty text, unbalanced parentheses, a number over 64 bits, an EISA id without its three
// letters, or more data than its field or any node can hold.
Result<DevicePath> DevPathParseText(TextView text);
Result<DeviceNode> DevNodeParseText(TextView text);
