#include "lib/device_path/node.h"

#include "lib/base/assert.h"
#include "lib/base/integer.h"
#include "lib/base/memory.h"
#include "lib/base/text.h"

namespace {

const EFI_DEVICE_PATH_PROTOCOL& Header(const void* node) {
  ASSERT(node != nullptr);
  return *static_cast<const EFI_DEVICE_PATH_PROTOCOL*>(node);
}

}  // namespace

UINT8 DevNodeType(const void* node) { return Header(node).Type; }

UINT8 DevNodeSubType(const void* node) { return Header(node).SubType; }

UINTN DevNodeLength(const void* node) { return UnalignedRead16(Header(node).Length); }

const EFI_DEVICE_PATH_PROTOCOL* DevNodeNext(const void* node) {
  return &Header(static_cast<const UINT8*>(node) + DevNodeLength(node));
}

bool DevNodeIsEndType(const void* node) { return DevNodeType(node) == END_DEVICE_PATH_TYPE; }

bool DevNodeIsEndEntire(const void* node) {
  return DevNodeIsEndType(node) && DevNodeSubType(node) == END_ENTIRE_DEVICE_PATH_SUBTYPE;
}

UINT16 DevNodeSetLength(void* node, UINTN length) {
  ASSERT(node != nullptr);
  ASSERT(length >= kNodeHeaderSize && length <= kMaximumNodeSize);
  return UnalignedWrite16(static_cast<EFI_DEVICE_PATH_PROTOCOL*>(node)->Length, static_cast<UINT16>(length));
}

void DevNodeSetEndEntire(void* node) { UnalignedWrite(node, kEndEntireNode); }

DeviceNodeView::DeviceNodeView(const EFI_DEVICE_PATH_PROTOCOL* header, size_t room) : header_(header) {
  ASSERT(size() >= kNodeHeaderSize && size() <= room);
}

Result<DeviceNodeView> DeviceNodeView::Of(const EFI_DEVICE_PATH_PROTOCOL* node) {
  if (node == nullptr || DevNodeLength(node) < kNodeHeaderSize) return Error(EFI_INVALID_PARAMETER);
  return DeviceNodeView(node);
}

Result<String> DeviceNodeView::PathName() const {
  if (!Is(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP)) return Error(EFI_INVALID_PARAMETER);
  return StringFromBytes(data());
}

bool DeviceNodeView::operator==(const DeviceNodeView& other) const {
  return size() == other.size() && MemCompare(header_, other.header_, size()) == 0;
}

Result<DeviceNode> DeviceNode::Create(UINT8 type, UINT8 subtype, size_t size) {
  if (size < kNodeHeaderSize || size > kMaximumNodeSize) return Error(EFI_INVALID_PARAMETER);
  DeviceNode node;
  TRY(node.bytes_.Resize(size));
  UnalignedWrite(node.bytes_.data(), EFI_DEVICE_PATH_PROTOCOL{type, subtype, {}});
  DevNodeSetLength(node.bytes_.data(), size);
  return node;
}

Result<DeviceNode> DeviceNode::ForFile(TextView name) {
  DeviceNode node = TRY(Create(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, kNodeHeaderSize + StrSize(name)));
  MemCopy(node.data().data(), name.data(), name.size() * sizeof(CHAR16));
  return node;
}
