/*
 * Opens a regular file and maps it whole, read-only and private, so that its bytes stay readable
 * after the descriptor has closed, until the owning object unmaps them.
 */
#include "board/core/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "board/core/descriptor.h"

namespace board {

std::optional<MappedFile> MappedFile::Open(const std::filesystem::path& path) {
  const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status{};
  if (!file || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  const auto size = static_cast<size_t>(status.st_size);
  // mmap refuses a length of zero, so an empty file succeeds with an empty span.
  void* bytes = size == 0 ? nullptr : mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
  if (bytes == MAP_FAILED) return std::nullopt;
  return MappedFile(std::filesystem::absolute(path), {static_cast<uint8_t*>(bytes), size});
}

MappedFile::~MappedFile() {
  if (!bytes_.empty()) munmap(bytes_.data(), bytes_.size());
}

}  // namespace board
