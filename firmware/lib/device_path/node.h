// One node of a device path: a view whose length has been checked, typed access to it, and ways to make one.
#pragma once

#include "lib/base/bytes.h"
#include "lib/device_path/node_kinds.h"

inline constexpr size_t kNodeHeaderSize = sizeof(EFI_DEVICE_PATH_PROTOCOL);
inline constexpr size_t kMaximumNodeSize = UINT16_MAX;

inline constexpr EFI_DEVICE_PATH_PROTOCOL kEndEntireNode = {
    END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {kNodeHeaderSize, 0}};
inline constexpr EFI_DEVICE_PATH_PROTOCOL kEndInstanceNode = {
    END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE, {kNodeHeaderSize, 0}};

// Bare access to a node's header, for the firmware boundary. Nothing here checks a length that it reads.
UINT8 DevNodeType(const void* node);
UINT8 DevNodeSubType(const void* node);
UINTN DevNodeLength(const void* node);
const EFI_DEVICE_PATH_PROTOCOL* DevNodeNext(const void* node);
bool DevNodeIsEndType(const void* node);
bool DevNodeIsEndEntire(const void* node);
UINT16 DevNodeSetLength(void* node, UINTN length);
void DevNodeSetEndEntire(void* node);

// A node of a fixed size with its header filled in and all else zero: MakeNode<PCI_DEVICE_PATH>().
template <typename Node>
constexpr Node MakeNode(UINT8 type = kNodeKind<Node>.type, UINT8 subtype = kNodeKind<Node>.subtype) {
  Node node{};
  node.Header = {type, subtype, {sizeof(Node) & 0xFF, sizeof(Node) >> 8}};
  return node;
}

// A node that has at least its header, and all the bytes that its header claims.
class DeviceNodeView {
 public:
  // A node that the firmware vouches for. EFI_INVALID_PARAMETER for null or a length below the header's.
  static Result<DeviceNodeView> Of(const EFI_DEVICE_PATH_PROTOCOL* node);

  // One of our own, as made by MakeNode.
  template <typename Node>
    requires requires(Node node) { node.Header.SubType; }
  DeviceNodeView(const Node& node) : DeviceNodeView(&node.Header, sizeof node) {}

  static DeviceNodeView EndOfInstance() { return DeviceNodeView(&kEndInstanceNode); }

  UINT8 type() const { return header_->Type; }
  UINT8 subtype() const { return header_->SubType; }
  size_t size() const { return header_->Length[0] | size_t{header_->Length[1]} << 8; }
  const EFI_DEVICE_PATH_PROTOCOL* raw() const { return header_; }
  ByteSpan bytes() const { return {reinterpret_cast<const UINT8*>(header_), size()}; }
  // What follows the header.
  ByteSpan data() const { return bytes().subspan(kNodeHeaderSize); }

  bool Is(UINT8 node_type, UINT8 node_subtype) const { return type() == node_type && subtype() == node_subtype; }
  bool IsEnd() const { return type() == END_DEVICE_PATH_TYPE; }

  // The node as its packed struct; null if it is of another kind, or too short to be one.
  template <typename Node>
  const Node* As(UINT8 node_type = kNodeKind<Node>.type, UINT8 node_subtype = kNodeKind<Node>.subtype) const {
    static_assert(alignof(Node) == 1);
    return Is(node_type, node_subtype) && size() >= sizeof(Node) ? reinterpret_cast<const Node*>(header_) : nullptr;
  }

  // An aligned copy of a file-path node's name, up to its NUL or the node's end. EFI_INVALID_PARAMETER for other nodes.
  Result<String> PathName() const;

  bool operator==(const DeviceNodeView& other) const;

 private:
  friend class DeviceNode;
  friend class DeviceNodes;

  explicit DeviceNodeView(const EFI_DEVICE_PATH_PROTOCOL* header) : header_(header) {}
  DeviceNodeView(const EFI_DEVICE_PATH_PROTOCOL* header, size_t room);

  const EFI_DEVICE_PATH_PROTOCOL* header_;
};

// A node of any size, in the pool.
class DeviceNode {
 public:
  // With zeros behind the header. EFI_INVALID_PARAMETER for a size that no node can have.
  static Result<DeviceNode> Create(UINT8 type, UINT8 subtype, size_t size);
  static Result<DeviceNode> ForFile(TextView name);

  // What follows the header.
  MutableByteSpan data() { return {bytes_.data() + kNodeHeaderSize, bytes_.size() - kNodeHeaderSize}; }

  DeviceNodeView View() const {
    return DeviceNodeView(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(bytes_.data()));
  }
  operator DeviceNodeView() const { return View(); }

  // Hands the pool block to a caller beyond the firmware boundary.
  EFI_DEVICE_PATH_PROTOCOL* Release() { return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(bytes_.Release()); }

 private:
  DeviceNode() = default;

  Bytes bytes_;
};

inline Result<DeviceNode> DevNodeCreate(UINT8 type, UINT8 subtype, size_t length) {
  return DeviceNode::Create(type, subtype, length);
}
