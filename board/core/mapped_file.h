// A host file, mapped for reading.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>

namespace board {

class MappedFile {
 public:
  static std::optional<MappedFile> Open(const std::filesystem::path& path);

  // Leaves `other` with an empty span, so that its destructor unmaps nothing and the mapping has
  // one owner.
  MappedFile(MappedFile&& other) noexcept : path_(std::move(other.path_)), bytes_(std::exchange(other.bytes_, {})) {}
  // The swap leaves this object's old mapping to the destructor of `other`.
  MappedFile& operator=(MappedFile&& other) noexcept {
    std::swap(path_, other.path_);
    std::swap(bytes_, other.bytes_);
    return *this;
  }
  ~MappedFile();

  // Absolute.
  const std::filesystem::path& path() const { return path_; }
  // Valid while this object, or one that it was moved into, owns the mapping.
  std::span<const uint8_t> bytes() const { return bytes_; }

 private:
  MappedFile(std::filesystem::path path, std::span<uint8_t> bytes) : path_(std::move(path)), bytes_(bytes) {}

  std::filesystem::path path_;
  std::span<uint8_t> bytes_;
};

}  // namespace board
