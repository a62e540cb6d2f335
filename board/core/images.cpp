/*
 * Keeps a record of each loaded image and implements the boot services that load, start, exit and
 * unload it. LoadImage works out a source and hands it to LoadImageFrom, which adds the record and
 * installs the protocols on a new handle. StartImage calls the entry point through Enter and gets
 * control back by a plain return or by the long jump in Exit. The stage decides which services
 * accept an image, and Discard removes the record for whichever of them ends it.
 */
#include "board/core/images.h"

#include <algorithm>
#include <csetjmp>
#include <list>
#include <utility>

#include "board/core/events.h"
#include "board/core/executable.h"
#include "board/core/handles.h"
#include "board/core/pool.h"
#include "board/core/report.h"
#include "board/core/sanitizer.h"
#include "lib/base/tables.h"
#include "uefi/loaded_image.h"

// For a debugger to stop at, and load the image's symbols: see tools/board.gdb.
extern "C" [[gnu::noinline]] void OrvixImageLoaded(const char* name, const void* base) {
  asm volatile("" : : "r"(name), "r"(base));
}

namespace board {
namespace {

enum class Stage { kLoaded, kRunning, kResident };

// Installed protocols point into this record, at `loaded` and at the bytes of both paths, so a
// record must not move or be copied. std::list keeps each one in place while others come and go.
struct Image {
  EFI_HANDLE handle = nullptr;
  std::unique_ptr<Executable> executable;
  Account* account = nullptr;
  EFI_LOADED_IMAGE_PROTOCOL loaded{};
  std::vector<uint8_t> whole_path;
  std::vector<uint8_t> file_path;
  Stage stage = Stage::kLoaded;

  std::jmp_buf exit_point{};
  EFI_STATUS exit_status = EFI_SUCCESS;
  UINTN exit_data_size = 0;
  CHAR16* exit_data = nullptr;
};

std::list<Image> gImages;
Image* gRunning = nullptr;
EFI_HANDLE gBoardHandle = nullptr;
EFI_LOADED_IMAGE_PROTOCOL gBoardImage;
EFI_DEVICE_PATH_PROTOCOL gBoardFilePath = kEndEntireNode;
std::FILE* gUsageLog = nullptr;
bool gTraceLeaks = false;

Image* FindImage(EFI_HANDLE handle) {
  const auto found = std::ranges::find(gImages, handle, &Image::handle);
  return found == gImages.end() ? nullptr : &*found;
}

void LogUsage(const Image& image, const char* state) {
  if (gUsageLog == nullptr) return;
  const Account& account = *image.account;
  std::fprintf(gUsageLog,
               R"({"image": "%s", "state": "%s", "allocations": %zu, "peak_pool_bytes": %zu, "pool_blocks": %zu, )"
               R"("pool_bytes": %zu, "pages": %zu, "events": %zu, "opens": %zu, "protocols": %zu})"
               "\n",
               account.name.c_str(), state, account.allocations, account.peak_pool_bytes, account.held.pool_blocks,
               account.held.pool_bytes, account.held.pages, account.held.events, CountOpensOf(account, image.handle),
               CountInterfacesOf(account));
  std::fflush(gUsageLog);
}

// The handle stays for as long as anything else is installed on it.
void Discard(Image& image, const char* state) {
  // Usage is logged and leaks are traced first, while the account still shows what the image left
  // behind; the steps below close those things.
  LogUsage(image, state);
  if (gTraceLeaks) {
    TracePool(*image.account);
    TraceProtocolsOf(*image.account, image.handle);
  }
  CloseOpensBy(image.handle);
  CloseEventsCalling(*image.account);
  for (const EFI_GUID& protocol : {EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID, EFI_LOADED_IMAGE_PROTOCOL_GUID}) {
    if (Interface* interface = FindInterface(image.handle, protocol)) RemoveInterface(*interface);
  }
  CloseAccount(*image.account);
  // This destroys the record, so a caller must not touch the image after Discard.
  gImages.remove_if([discarded = &image](const Image& other) { return &other == discarded; });
}

EFI_STATUS EFIAPI LoadImage(BOOLEAN boot_policy, EFI_HANDLE parent, const EFI_DEVICE_PATH_PROTOCOL* path,
                            const void* buffer, UINTN size, EFI_HANDLE* handle) {
  CheckTpl(TPL_CALLBACK, "LoadImage");
  if (handle == nullptr || !ProtocolOn<EFI_LOADED_IMAGE_PROTOCOL>(parent)) return EFI_INVALID_PARAMETER;
  // A non-null buffer is the source even when a path is given too; boot_policy counts only without
  // a buffer.
  const Result<ImageSource> source = buffer != nullptr
                                         ? SourceInMemory({static_cast<const uint8_t*>(buffer), size}, path)
                                         : SourceAtPath(path, boot_policy != 0);
  if (!source) return source.Status();
  const Result<EFI_HANDLE> loaded = LoadImageFrom(*source, parent);
  if (!loaded) return loaded.Status();
  *handle = *loaded;
  return EFI_SUCCESS;
}

// Apart from its caller, since Exit comes back here by a jump.
[[gnu::noinline]] void Enter(Image& image) {
  // setjmp gives 0 at first, and the entry point's return value becomes the status. After the jump
  // from Exit it gives 1, the assignment is skipped, and the status that Exit stored stands.
  if (setjmp(image.exit_point) == 0) image.exit_status = image.executable->entry(image.handle, gST);
}

void HandOverExitData(const Image& image, Account& starter, UINTN* size, CHAR16** data) {
  if (size != nullptr) *size = image.exit_data_size;
  if (data != nullptr) *data = image.exit_data;
  if (image.exit_data == nullptr) return;
  if (!TransferPool(image.exit_data, starter)) return ReportMisuse(image.account->name + "'s exit data is not pool");
  // A starter that gave no place for the pointer could not free the block later, so it goes at
  // once.
  if (data == nullptr) gBS->FreePool(image.exit_data);
}

EFI_STATUS EFIAPI StartImage(EFI_HANDLE handle, UINTN* exit_data_size, CHAR16** exit_data) {
  CheckTpl(TPL_CALLBACK, "StartImage");
  Image* image = FindImage(handle);
  if (image == nullptr || image->stage != Stage::kLoaded) return EFI_INVALID_PARAMETER;

  const EFI_TPL tpl = CurrentTpl();
  // If the board starts A and A starts B, gRunning goes from null to A to B, then back to A and to
  // null.
  Image* const starter = std::exchange(gRunning, image);
  image->stage = Stage::kRunning;
  Enter(*image);
  image->stage = Stage::kResident;
  gRunning = starter;
  CheckTplAfter(tpl, image->account->name.c_str());

  // The data has to change accounts before Discard closes the image's own. The return address is
  // taken here because in a helper it would point into StartImage instead of into the starter.
  HandOverExitData(*image, AccountAt(__builtin_return_address(0)), exit_data_size, exit_data);
  const EFI_STATUS status = image->exit_status;
  // An application goes whatever it returned. A driver goes only on an error, so one that returns
  // a warning stays resident.
  if (image->executable->kind == ImageKind::kApplication || EFI_ERROR(status)) Discard(*image, "exited");
  return status;
}

EFI_STATUS EFIAPI Exit(EFI_HANDLE handle, EFI_STATUS status, UINTN data_size, CHAR16* data) {
  CheckTpl(TPL_CALLBACK, "Exit");
  Image* image = FindImage(handle);
  // An image that was never started has no entry point to leave, so it is unloaded instead.
  if (image != nullptr && image->stage == Stage::kLoaded) {
    Discard(*image, "unloaded");
    return EFI_SUCCESS;
  }
  // Only the image started last may exit. If A started B, a jump to A's exit point now would drop
  // B's StartImage before it had restored gRunning.
  if (image == nullptr || image != gRunning) return EFI_INVALID_PARAMETER;
  image->exit_status = status;
  image->exit_data = data;
  image->exit_data_size = data != nullptr ? data_size : 0;
  std::longjmp(image->exit_point, 1);
}

EFI_STATUS EFIAPI UnloadImage(EFI_HANDLE handle) {
  CheckTpl(TPL_CALLBACK, "UnloadImage");
  if (handle == gBoardHandle) return EFI_UNSUPPORTED;
  Image* image = FindImage(handle);
  if (image == nullptr) return EFI_INVALID_PARAMETER;
  if (image->stage != Stage::kLoaded) {
    if (image->stage == Stage::kRunning || image->loaded.Unload == nullptr) return EFI_UNSUPPORTED;
    // While its unload function runs the image counts as running, so a nested UnloadImage for the
    // same handle is refused and can't destroy the record in use.
    image->stage = Stage::kRunning;
    const EFI_STATUS status = image->loaded.Unload(handle);
    image->stage = Stage::kResident;
    if (EFI_ERROR(status)) return status;
  }
  Discard(*image, "unloaded");
  return EFI_SUCCESS;
}

EFI_DEVICE_PATH_PROTOCOL* AsPath(std::vector<uint8_t>& bytes) {
  return bytes.empty() ? nullptr : reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(bytes.data());
}

EFI_LOADED_IMAGE_PROTOCOL DescribeImage(ImageKind kind, EFI_HANDLE parent, EFI_DEVICE_PATH_PROTOCOL* file_path) {
  EFI_LOADED_IMAGE_PROTOCOL loaded{};
  loaded.Revision = EFI_LOADED_IMAGE_PROTOCOL_REVISION;
  loaded.ParentHandle = parent;
  loaded.SystemTable = gST;
  loaded.FilePath = file_path;
  loaded.ImageCodeType = CodeType(kind);
  loaded.ImageDataType = DataType(kind);
  return loaded;
}

}  // namespace

void StartImages(EFI_BOOT_SERVICES& services) {
  services.LoadImage = LoadImage;
  services.StartImage = StartImage;
  services.Exit = Exit;
  services.UnloadImage = UnloadImage;
  gBoardImage = DescribeImage(ImageKind::kBootServiceDriver, nullptr, &gBoardFilePath);
  gBoardHandle = AddInterface(nullptr, EFI_LOADED_IMAGE_PROTOCOL_GUID, &gBoardImage, BoardAccount()).handle;
}

void StopImages() {
  gImages.clear();
  gRunning = nullptr;
}

EFI_HANDLE BoardImageHandle() { return gBoardHandle; }

Result<EFI_HANDLE> LoadImageFrom(const ImageSource& source, EFI_HANDLE parent) {
  const std::span<const uint8_t> file = source.bytes();
  auto executable = TRY(kSanitized && IsElf(file) ? LoadElf(file, source.host_path) : LoadPe(file, source.name));

  Image& image = gImages.emplace_back();
  image.executable = std::move(executable);
  image.account = &OpenAccount(source.name, image.executable->memory);
  // The paths are copied before AsPath takes pointers to their bytes, so the protocols don't
  // depend on the source staying around.
  image.whole_path = source.whole_path;
  image.file_path = source.file_path;
  image.loaded = DescribeImage(image.executable->kind, parent, AsPath(image.file_path));
  image.loaded.DeviceHandle = source.device;
  image.loaded.ImageBase = image.executable->memory.data();
  image.loaded.ImageSize = image.executable->memory.size();
  // The handle starts out null, which makes the service create one and store it in the record. An
  // empty whole_path installs the device path protocol with a null interface.
  gBS->InstallMultipleProtocolInterfaces(&image.handle, &EFI_LOADED_IMAGE_PROTOCOL_GUID, &image.loaded,
                                         &EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID, AsPath(image.whole_path),
                                         nullptr);
  OrvixImageLoaded(image.account->name.c_str(), image.loaded.ImageBase);
  return image.handle;
}

std::string RunningImageName() { return gRunning != nullptr ? gRunning->account->name : "the board"; }

void LogUsageTo(std::FILE* file) { gUsageLog = file; }

void LogResidentImages() {
  for (const Image& image : gImages) LogUsage(image, "resident");
}

void TraceLeaks(bool enabled) { gTraceLeaks = enabled; }

}  // namespace board
