/*
 * Offers the device-path library to firmware callers as three protocols. Each function that
 * returns a path, a node or text turns the caller's raw pointers into checked views, calls the
 * library and passes the result to HandOver, which copies it into memory for the caller. A failure
 * at any of these steps comes out as null. The functions keep no state between calls; the position
 * in a multi-instance path belongs to the caller.
 */
#include "board/core/path_protocols.h"

#include <cstring>

#include "lib/base/bytes.h"
#include "lib/base/tables.h"
#include "lib/device_path/text.h"

namespace board {
namespace {

using RawPath = EFI_DEVICE_PATH_PROTOCOL;

// Null if the allocation fails, which callers can't tell from a bad argument.
template <typename T>
T* CopyForCaller(ByteSpan bytes) {
  void* copy = AllocateForCaller(bytes.size());
  return static_cast<T*>(copy != nullptr ? std::memcpy(copy, bytes.data(), bytes.size()) : nullptr);
}

// The library's result dies with the calling function, so the caller needs a copy of the bytes.
RawPath* HandOver(const Result<DevicePath>& path) { return path ? CopyForCaller<RawPath>(path->bytes()) : nullptr; }

RawPath* HandOver(const Result<DeviceNode>& node) {
  return node ? CopyForCaller<RawPath>(node->View().bytes()) : nullptr;
}

CHAR16* HandOver(const Result<String>& text) {
  // The extra character is the terminator: a text of 3 characters is copied as 4, which is 8
  // bytes.
  return text ? CopyForCaller<CHAR16>(BytesOf(TextView(text->CStr(), text->size() + 1))) : nullptr;
}

// Where paths are joined, null stands for the empty one.
Result<DevicePathView> PathOrEmpty(const RawPath* path) {
  return path != nullptr ? DevicePathView::Of(path) : DevicePathView();
}

UINTN EFIAPI GetSize(const RawPath* path) { return DevPathSize(path); }

RawPath* EFIAPI Duplicate(const RawPath* raw) {
  const auto path = DevicePathView::Of(raw);
  return path ? CopyForCaller<RawPath>(path->bytes()) : nullptr;
}

RawPath* EFIAPI AppendPath(const RawPath* raw_first, const RawPath* raw_second) {
  const auto first = PathOrEmpty(raw_first);
  const auto second = PathOrEmpty(raw_second);
  return first && second ? HandOver(DevPathAppend(*first, *second)) : nullptr;
}

RawPath* EFIAPI AppendNode(const RawPath* raw_path, const RawPath* raw_node) {
  const auto path = PathOrEmpty(raw_path);
  // A null node is replaced by the end node, which adds nothing, so the result is a copy of the
  // path.
  const auto node = DeviceNodeView::Of(raw_node != nullptr ? raw_node : &kEndEntireNode);
  return path && node ? HandOver(DevPathAppendNode(*path, *node)) : nullptr;
}

RawPath* EFIAPI AppendInstance(const RawPath* raw_path, const RawPath* raw_instance) {
  const auto path = PathOrEmpty(raw_path);
  // Only the path may be left out here. A null instance is not replaced by an empty one.
  const auto instance = DevicePathView::Of(raw_instance);
  return path && instance ? HandOver(DevPathAppendInstance(*path, *instance)) : nullptr;
}

RawPath* EFIAPI GetNextInstance(const RawPath** position, UINTN* size) {
  // Set first, so that every failure reports a size of zero.
  if (size != nullptr) *size = 0;
  const auto path = DevicePathView::Of(position != nullptr ? *position : nullptr);
  if (!path) return nullptr;
  // The walk uses its own cursor. The caller's position moves only once the copy exists, so after
  // a failed allocation the same instance can be asked for again. After the last instance the
  // position becomes null.
  std::optional<DevicePathView> cursor = *path;
  const Result<DevicePath> instance = DevPathNextInstance(cursor);
  RawPath* copy = HandOver(instance);
  if (copy == nullptr) return nullptr;
  if (size != nullptr) *size = instance->size();
  *position = cursor ? cursor->raw() : nullptr;
  return copy;
}

BOOLEAN EFIAPI IsMultiInstance(const RawPath* raw) {
  const auto path = DevicePathView::Of(raw);
  // A path that can't be read counts as not having several instances.
  return path && path->IsMultiInstance();
}

RawPath* EFIAPI CreateNode(UINT8 type, UINT8 subtype, UINT16 length) {
  return HandOver(DevNodeCreate(type, subtype, length));
}

CHAR16* EFIAPI NodeToText(const RawPath* raw, BOOLEAN display_only, BOOLEAN allow_shortcuts) {
  const auto node = DeviceNodeView::Of(raw);
  return node ? HandOver(DevNodeRenderText(*node, {display_only != 0, allow_shortcuts != 0})) : nullptr;
}

CHAR16* EFIAPI PathToText(const RawPath* raw, BOOLEAN display_only, BOOLEAN allow_shortcuts) {
  const auto path = DevicePathView::Of(raw);
  return path ? HandOver(DevPathRenderText(*path, {display_only != 0, allow_shortcuts != 0})) : nullptr;
}

RawPath* EFIAPI TextToNode(const CHAR16* text) { return HandOver(DevNodeParseText(ViewOf(text))); }
RawPath* EFIAPI TextToPath(const CHAR16* text) { return HandOver(DevPathParseText(ViewOf(text))); }

// The functions stand in the order of the protocol's members, which callers reach by position.
constinit EFI_DEVICE_PATH_UTILITIES_PROTOCOL gUtilities{GetSize,        Duplicate,       AppendPath,      AppendNode,
                                                        AppendInstance, GetNextInstance, IsMultiInstance, CreateNode};
constinit EFI_DEVICE_PATH_TO_TEXT_PROTOCOL gToText{NodeToText, PathToText};
constinit EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL gFromText{TextToNode, TextToPath};

}  // namespace

void PathProtocols::PowerOn() {
  // A null handle asks for a new one, which then carries all three protocols. The null at the end
  // of the arguments closes the list.
  EFI_HANDLE handle = nullptr;
  gBS->InstallMultipleProtocolInterfaces(&handle, &EFI_DEVICE_PATH_UTILITIES_PROTOCOL_GUID, &gUtilities,
                                         &EFI_DEVICE_PATH_TO_TEXT_PROTOCOL_GUID, &gToText,
                                         &EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL_GUID, &gFromText, nullptr);
}

}  // namespace board
