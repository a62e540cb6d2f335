#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "board/core/executable.h"
#include "board/core/file_bytes.h"
#include "board/core/report.h"

namespace board {
namespace {

// The size of the image in memory. The dynamic linker would map a file that has been cut short, and then fault.
Result<size_t> MeasureElf(std::span<const uint8_t> file) {
  const auto header = TRY(RecordAt<Elf64_Ehdr>(file, 0));
  TRY(BytesAt(file, header.e_phoff, header.e_phnum * sizeof(Elf64_Phdr)));
  size_t size = 0;
  for (size_t i = 0; i < header.e_phnum; ++i) {
    const auto segment = TRY(RecordAt<Elf64_Phdr>(file, header.e_phoff + i * sizeof(Elf64_Phdr)));
    TRY(BytesAt(file, segment.p_offset, segment.p_filesz));
    if (segment.p_type == PT_LOAD) size = std::max(size, segment.p_vaddr + segment.p_memsz);
  }
  return size;
}

bool IsLoaded(const std::string& path) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library != nullptr) dlclose(library);
  return library != nullptr;
}

class SharedObject final : public Executable {
 public:
  ~SharedObject() override {
    if (library_ != nullptr) dlclose(library_);
    if (copy_ >= 0) close(copy_);
  }

  // The dynamic linker loads a file only once, so another instance needs a copy. Its name holds the process's number
  // so that the symbolizer and a debugger can open it too.
  Result<std::string> MakeCopy(std::span<const uint8_t> file) {
    copy_ = memfd_create("image", MFD_CLOEXEC);
    if (copy_ < 0 || write(copy_, file.data(), file.size()) != std::ssize(file)) return Error(EFI_OUT_OF_RESOURCES);
    return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(copy_);
  }

  Result<void> Open(const std::string& path, size_t size) {
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    link_map* map = nullptr;
    if (library_ == nullptr || dlinfo(library_, RTLD_DI_LINKMAP, &map) != 0) {
      WriteDebugLog(std::string("board: ") + dlerror() + "\n");
      return Error(EFI_LOAD_ERROR);
    }
    entry = reinterpret_cast<EFI_IMAGE_ENTRY_POINT>(dlsym(library_, "EfiMain"));
    const auto* subsystem = static_cast<const char*>(dlsym(library_, "OrvixImageKind"));
    if (entry == nullptr || subsystem == nullptr) return Error(EFI_UNSUPPORTED);
    kind = std::strcmp(subsystem, "application") == 0 ? ImageKind::kApplication : ImageKind::kBootServiceDriver;
    memory = {reinterpret_cast<uint8_t*>(map->l_addr), size};
    return {};
  }

 private:
  void* library_ = nullptr;
  int copy_ = -1;
};

}  // namespace

bool IsElf(std::span<const uint8_t> file) {
  return file.size() >= SELFMAG && std::memcmp(file.data(), ELFMAG, SELFMAG) == 0;
}

Result<std::unique_ptr<Executable>> LoadElf(std::span<const uint8_t> file, const std::string& host_path) {
  const size_t size = TRY(MeasureElf(file));
  auto object = std::make_unique<SharedObject>();
  std::string path = host_path;
  if (path.empty() || IsLoaded(path)) path = TRY(object->MakeCopy(file));
  TRY(object->Open(path, size));
  return std::unique_ptr<Executable>(std::move(object));
}

}  // namespace board
