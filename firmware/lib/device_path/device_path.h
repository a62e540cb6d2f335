// Device paths. Bytes are checked once, into a DevicePathView, and trusted from then on:
//
//   const DevicePathView path = TRY(DevPathOfHandle(handle));
//   for (const DeviceNodeView node : path) {
//     if (const auto* partition = node.As<HARDDRIVE_DEVICE_PATH>()) ...
//   }
//
// A DevicePath (owning) is a DevicePathView (ends in an end node), which is a DeviceNodes (any run of whole nodes), so
// a function takes the least of the three that it needs. The default of each is the empty path.
#pragma once

#include <optional>

#include "lib/device_path/node.h"

// The most nodes that a valid path may have, counting its end node; 0 for no limit.
inline constexpr UINT32 PcdDevicePathNodeLimit = 0;

// A run of whole nodes: a path without its end node, an instance or a prefix. Separators of instances count as nodes.
class DeviceNodes {
 public:
  class Iterator {
   public:
    explicit Iterator(const UINT8* at) : at_(at) {}

    DeviceNodeView operator*() const { return DeviceNodeView(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(at_)); }
    Iterator& operator++() {
      at_ += (**this).size();
      return *this;
    }
    bool operator==(const Iterator&) const = default;

   private:
    const UINT8* at_;
  };
  class InstanceRange;

  constexpr DeviceNodes() = default;

  Iterator begin() const { return Iterator(node_bytes().data()); }
  Iterator end() const { return Iterator(node_bytes().data() + size_); }
  bool empty() const { return size_ == 0; }
  ByteSpan node_bytes() const { return {reinterpret_cast<const UINT8*>(first_), size_}; }

  // Of an empty run, these give an end node, which is of no other kind.
  DeviceNodeView First() const { return empty() ? DeviceNodeView(&kEndEntireNode) : *begin(); }
  DeviceNodeView Last() const;

  // The first node of a kind. Find<Node>() passes over nodes too short for their struct.
  std::optional<DeviceNodeView> Find(UINT8 type, UINT8 subtype) const;
  template <typename Node>
  std::optional<DeviceNodeView> Find() const {
    for (const DeviceNodeView node : *this) {
      if (node.As<Node>() != nullptr) return node;
    }
    return std::nullopt;
  }

  // The nodes in front of one of this run's own.
  DeviceNodes Before(DeviceNodeView node) const { return {first_, OffsetOf(node)}; }

  // For a range-for over the runs between separators. There is always at least one, and any may be empty.
  InstanceRange Instances() const;
  DeviceNodes FirstInstance() const;
  bool IsMultiInstance() const { return FirstInstance().size_ != size_; }
  bool HasInstance(DeviceNodes instance) const;

  bool StartsWith(DeviceNodes prefix) const;
  bool operator==(const DeviceNodes& other) const { return size_ == other.size_ && StartsWith(other); }

 protected:
  constexpr DeviceNodes(const EFI_DEVICE_PATH_PROTOCOL* first, size_t size) : first_(first), size_(size) {}

  size_t OffsetOf(DeviceNodeView node) const;
  DeviceNodes Skip(size_t bytes) const;

 private:
  const EFI_DEVICE_PATH_PROTOCOL* first_ = &kEndEntireNode;
  size_t size_ = 0;
};

class DeviceNodes::InstanceRange {
 public:
  struct End {};

  explicit InstanceRange(DeviceNodes nodes) : rest_(nodes) {}

  InstanceRange begin() const { return *this; }
  End end() const { return {}; }
  DeviceNodes operator*() const { return rest_.FirstInstance(); }
  void operator++();
  bool operator==(End) const { return is_done_; }

 private:
  DeviceNodes rest_;
  bool is_done_ = false;
};

inline DeviceNodes::InstanceRange DeviceNodes::Instances() const { return InstanceRange(*this); }

// A valid path: no node is shorter than a header, and an end node of just that size closes it.
class DevicePathView : public DeviceNodes {
 public:
  constexpr DevicePathView() = default;

  // The path at the start of bytes from a variable, a file or a device; more may follow it. Never reads beyond them.
  // Both fail with EFI_INVALID_PARAMETER.
  static Result<DevicePathView> Parse(ByteSpan bytes);
  // A path that the firmware hands over without a size. Null is refused.
  static Result<DevicePathView> Of(const EFI_DEVICE_PATH_PROTOCOL* path);

  // These three include the end node.
  const EFI_DEVICE_PATH_PROTOCOL* raw() const { return (*begin()).raw(); }
  size_t size() const { return node_bytes().size() + kNodeHeaderSize; }
  ByteSpan bytes() const { return {node_bytes().data(), size()}; }

  // The rest of the path, with and without one of its own nodes.
  DevicePathView From(DeviceNodeView node) const { return DevicePathView(Skip(OffsetOf(node))); }
  DevicePathView After(DeviceNodeView node) const { return DevicePathView(Skip(OffsetOf(node) + node.size())); }
  // What follows a prefix, if the path starts with it.
  std::optional<DevicePathView> AfterPrefix(DeviceNodes prefix) const;

 protected:
  static DevicePathView Trusted(const UINT8* first, size_t size_of_nodes) {
    return DevicePathView(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(first), size_of_nodes);
  }

 private:
  DevicePathView(const EFI_DEVICE_PATH_PROTOCOL* first, size_t size) : DeviceNodes(first, size) {}
  explicit DevicePathView(DeviceNodes nodes) : DeviceNodes(nodes) {}
};

// A path in the pool. Moving it keeps views of it good; changing it does not. A change that fails leaves it as it was.
class DevicePath : public DevicePathView {
 public:
  constexpr DevicePath() = default;
  DevicePath(DevicePath&& other) noexcept { *this = static_cast<DevicePath&&>(other); }
  DevicePath& operator=(DevicePath&& other) noexcept;

  DevicePathView View() const { return *this; }

  // The node that ends an entire path adds nothing.
  Result<void> Append(DeviceNodeView node);
  Result<void> Append(DeviceNodes nodes) { return AppendRaw({}, nodes.node_bytes()); }
  // Behind a separator, unless the path is still empty.
  Result<void> AppendInstance(DeviceNodes instance);

  // Hands the pool block to a caller beyond the firmware boundary. It can fail since an empty path may have none yet.
  Result<EFI_DEVICE_PATH_PROTOCOL*> Release();

 private:
  Result<void> AppendRaw(ByteSpan separator, ByteSpan nodes);
  void ViewAs(DevicePathView view) { DevicePathView::operator=(view); }

  Bytes bytes_;
};

// For bare pointers. A max_size of 0 sets no bound; the size of a null or invalid path is 0.
bool DevPathIsValid(const EFI_DEVICE_PATH_PROTOCOL* path, UINTN max_size);
UINTN DevPathSize(const EFI_DEVICE_PATH_PROTOCOL* path);

// Each of these makes a new path.
Result<DevicePath> DevPathDuplicate(DeviceNodes path);
Result<DevicePath> DevPathAppend(DeviceNodes first, DeviceNodes second);
Result<DevicePath> DevPathAppendNode(DeviceNodes path, DeviceNodeView node);
Result<DevicePath> DevPathAppendInstance(DeviceNodes path, DeviceNodes instance);

// A copy of the instance at the cursor, which moves on, and is cleared behind the last one; then EFI_NOT_FOUND.
Result<DevicePath> DevPathNextInstance(std::optional<DevicePathView>& cursor);

// The path installed on a handle, which stays the handle's.
Result<DevicePathView> DevPathOfHandle(EFI_HANDLE handle);

// A file's name behind the path of its device; alone if the device is null or has no path.
Result<DevicePath> DevPathForFile(EFI_HANDLE device, TextView file_name);
