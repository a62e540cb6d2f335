#include "lib/device_path/device_path.h"

#include <utility>

#include "lib/base/assert.h"
#include "lib/base/memory.h"

namespace {

// The size of a path's nodes without its end node, if it is valid and lies wholly within `room` bytes.
Result<size_t> MeasureNodes(const UINT8* path, size_t room) {
  size_t size = 0;
  for (size_t count = 1; room - size >= kNodeHeaderSize; ++count) {
    const size_t length = DevNodeLength(path + size);
    if (DevNodeIsEndEntire(path + size)) {
      if (length == kNodeHeaderSize) return size;
      break;
    }
    if (length < kNodeHeaderSize || length > room - size || count == PcdDevicePathNodeLimit) break;
    size += length;
  }
  return Error(EFI_INVALID_PARAMETER);
}

}  // namespace

DeviceNodeView DeviceNodes::Last() const {
  DeviceNodeView last = First();
  for (const DeviceNodeView node : *this) last = node;
  return last;
}

std::optional<DeviceNodeView> DeviceNodes::Find(UINT8 type, UINT8 subtype) const {
  for (const DeviceNodeView node : *this) {
    if (node.Is(type, subtype)) return node;
  }
  return std::nullopt;
}

DeviceNodes DeviceNodes::FirstInstance() const {
  for (const DeviceNodeView node : *this) {
    if (node.IsEnd()) return Before(node);
  }
  return *this;
}

bool DeviceNodes::HasInstance(DeviceNodes instance) const {
  for (const DeviceNodes own : Instances()) {
    if (own == instance) return true;
  }
  return false;
}

// Equal bytes have equal lengths in them, so a prefix of the bytes also ends between two nodes.
bool DeviceNodes::StartsWith(DeviceNodes prefix) const {
  return prefix.size_ <= size_ && MemCompare(first_, prefix.first_, prefix.size_) == 0;
}

size_t DeviceNodes::OffsetOf(DeviceNodeView node) const {
  const size_t offset = reinterpret_cast<uintptr_t>(node.raw()) - reinterpret_cast<uintptr_t>(first_);
  ASSERT(offset < size_);
  return offset;
}

DeviceNodes DeviceNodes::Skip(size_t bytes) const {
  return {reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(node_bytes().data() + bytes), size_ - bytes};
}

void DeviceNodes::InstanceRange::operator++() {
  rest_ = rest_.Skip(rest_.FirstInstance().size_);
  is_done_ = rest_.empty();
  if (!is_done_) rest_ = rest_.Skip(rest_.First().size());
}

Result<DevicePathView> DevicePathView::Parse(ByteSpan bytes) {
  const size_t size = TRY(MeasureNodes(bytes.data(), bytes.size()));
  return Trusted(bytes.data(), size);
}

Result<DevicePathView> DevicePathView::Of(const EFI_DEVICE_PATH_PROTOCOL* path) {
  if (path == nullptr) return Error(EFI_INVALID_PARAMETER);
  const auto* first = reinterpret_cast<const UINT8*>(path);
  const size_t size = TRY(MeasureNodes(first, SIZE_MAX));
  return Trusted(first, size);
}

std::optional<DevicePathView> DevicePathView::AfterPrefix(DeviceNodes prefix) const {
  if (!StartsWith(prefix)) return std::nullopt;
  return DevicePathView(Skip(prefix.node_bytes().size()));
}

DevicePath& DevicePath::operator=(DevicePath&& other) noexcept {
  if (this == &other) return *this;
  bytes_ = std::move(other.bytes_);
  ViewAs(other.View());
  other.ViewAs({});
  return *this;
}

Result<void> DevicePath::Append(DeviceNodeView node) {
  if (!DevNodeIsEndEntire(node.raw())) return AppendRaw({}, node.bytes());
  if (node.size() != kNodeHeaderSize) return Error(EFI_INVALID_PARAMETER);
  return {};
}

Result<void> DevicePath::AppendInstance(DeviceNodes instance) {
  if (empty()) return Append(instance);
  return AppendRaw(DeviceNodeView::EndOfInstance().bytes(), instance.node_bytes());
}

Result<void> DevicePath::AppendRaw(ByteSpan separator, ByteSpan nodes) {
  const size_t old_size = node_bytes().size();
  const size_t new_size = old_size + separator.size() + nodes.size();

  // The nodes may be our own, so an outgrown block lives until they are copied.
  Bytes outgrown;
  if (new_size + kNodeHeaderSize > bytes_.size()) {
    Bytes larger;
    TRY(larger.Resize(new_size + kNodeHeaderSize + old_size));
    MemCopy(larger.data(), raw(), old_size);
    outgrown = std::exchange(bytes_, std::move(larger));
  }
  MemCopy(bytes_.data() + old_size, separator.data(), separator.size());
  MemCopy(bytes_.data() + old_size + separator.size(), nodes.data(), nodes.size());
  DevNodeSetEndEntire(bytes_.data() + new_size);

  ViewAs(Trusted(bytes_.data(), new_size));
  return {};
}

Result<EFI_DEVICE_PATH_PROTOCOL*> DevicePath::Release() {
  TRY(AppendRaw({}, {}));
  ViewAs({});
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(bytes_.Release());
}

bool DevPathIsValid(const EFI_DEVICE_PATH_PROTOCOL* path, UINTN max_size) {
  ASSERT(path != nullptr);
  return MeasureNodes(reinterpret_cast<const UINT8*>(path), max_size == 0 ? SIZE_MAX : max_size).Ok();
}

UINTN DevPathSize(const EFI_DEVICE_PATH_PROTOCOL* path) {
  const Result<DevicePathView> view = DevicePathView::Of(path);
  return view ? view->size() : 0;
}

Result<DevicePath> DevPathDuplicate(DeviceNodes path) {
  DevicePath copy;
  TRY(copy.Append(path));
  return copy;
}

Result<DevicePath> DevPathAppend(DeviceNodes first, DeviceNodes second) {
  DevicePath path = TRY(DevPathDuplicate(first));
  TRY(path.Append(second));
  return path;
}

Result<DevicePath> DevPathAppendNode(DeviceNodes path, DeviceNodeView node) {
  DevicePath longer = TRY(DevPathDuplicate(path));
  TRY(longer.Append(node));
  return longer;
}

Result<DevicePath> DevPathAppendInstance(DeviceNodes path, DeviceNodes instance) {
  DevicePath longer = TRY(DevPathDuplicate(path));
  TRY(longer.AppendInstance(instance));
  return longer;
}

Result<DevicePath> DevPathNextInstance(std::optional<DevicePathView>& cursor) {
  if (!cursor) return Error(EFI_NOT_FOUND);
  const DeviceNodes instance = cursor->FirstInstance();
  const DevicePathView rest = cursor->AfterPrefix(instance).value_or(DevicePathView());
  cursor = rest.empty() ? std::nullopt : std::optional(rest.After(rest.First()));
  return DevPathDuplicate(instance);
}
