// An image file, loaded and ready to be entered.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "lib/base/result.h"
#include "uefi/system_table.h"

namespace board {

// The numbers are those of the PE format's subsystem field.
enum class ImageKind : uint16_t { kApplication = 10, kBootServiceDriver = 11, kRuntimeDriver = 12 };

constexpr EFI_MEMORY_TYPE CodeType(ImageKind kind) {
  if (kind == ImageKind::kApplication) return EfiLoaderCode;
  return kind == ImageKind::kRuntimeDriver ? EfiRuntimeServicesCode : EfiBootServicesCode;
}

constexpr EFI_MEMORY_TYPE DataType(ImageKind kind) {
  if (kind == ImageKind::kApplication) return EfiLoaderData;
  return kind == ImageKind::kRuntimeDriver ? EfiRuntimeServicesData : EfiBootServicesData;
}

// Destroying it gives the memory back.
struct Executable {
  ImageKind kind{};
  std::span<uint8_t> memory;
  EFI_IMAGE_ENTRY_POINT entry = nullptr;

  virtual ~Executable() = default;
};

// Copies a PE32+ file for x86-64 into RAM and relocates it. A file of another format, processor or subsystem is
// EFI_UNSUPPORTED. A damaged one, or one whose relocations were stripped and whose ImageBase is taken, is
// EFI_LOAD_ERROR, and one that RAM has no room for is EFI_OUT_OF_RESOURCES. The debug log says why of the file that
// `name` names.
Result<std::unique_ptr<Executable>> LoadPe(std::span<const uint8_t> file, std::string_view name);

bool IsElf(std::span<const uint8_t> file);

// Loads an image of the sanitized build, a shared object that exports EfiMain, with globals of its own. `host_path`
// names a file with the same bytes, if the caller knows of one.
Result<std::unique_ptr<Executable>> LoadElf(std::span<const uint8_t> file, const std::string& host_path);

}  // namespace board
