/*
 * Tests loading, starting and unloading of images, the dispatching of volume drivers and the
 * reading of volume files, with PE files that are built in memory. TinyPe is a whole file in one
 * struct whose entry point jumps to a function of the test, so an image's code is written as a
 * lambda and a file is damaged by changing a field. Load passes such a file to LoadImage in a
 * buffer, while VolumeTest writes it to a folder from which a FirmwareVolume is made.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "board/core/core_test.h"
#include "board/core/dxe.h"
#include "board/core/firmware_volume.h"
#include "board/core/handles.h"
#include "board/core/machine.h"
#include "lib/base/pool.h"
#include "uefi/file.h"
#include "uefi/loaded_image.h"
#include "uefi/pe_image.h"

namespace board {
namespace {

constexpr EFI_GUID kFirst = "11111111-2222-4333-8444-555555555555"_guid;
constexpr UINT16 kApplication = EFI_IMAGE_SUBSYSTEM_EFI_APPLICATION;
constexpr UINT16 kDriver = EFI_IMAGE_SUBSYSTEM_EFI_BOOT_SERVICE_DRIVER;

// The smallest image: its entry point jumps to a function of the test, and it holds one pointer to itself.
struct TinyPe {
  // Serves as section alignment, section address and entry point at once. The headers take the
  // first 0x1000 bytes of the image and the body the second, which makes SizeOfImage 0x2000.
  static constexpr UINT32 kAddress = 0x1000;
  static constexpr UINT64 kBase = 0x180000000;

  struct alignas(16) Body {
    // The jump takes 6 bytes and its operand counts from the end of the instruction, so 6 + 2 = 8
    // is the offset of `target`. That field holds a real address of the test process and has no
    // relocation.
    uint8_t jump[8] = {0xFF, 0x25, 2, 0, 0, 0};  // jmp [target]
    EFI_IMAGE_ENTRY_POINT target;
    // Holds the body's own address for an image at kBase, 0x180001000, until the loader relocates
    // it.
    UINT64 pointer = kBase + kAddress;
    // The 12 bytes are the block's 8-byte header and two 2-byte entries. The last two elements of
    // `relocations` lie outside the block.
    EFI_IMAGE_BASE_RELOCATION block{kAddress, 12};
    // The type sits in the top 4 bits and the offset in the page below it: 10 << 12 | 16 is
    // 0xA010, and 16 is the offset of `pointer`. The second entry is 0, which is padding.
    UINT16 relocations[4] = {EFI_IMAGE_REL_BASED_DIR64 << 12 | 16};
  };

  TinyPe(UINT16 subsystem, EFI_IMAGE_ENTRY_POINT entry) : body{.target = entry} {
    nt.FileHeader = {
        .Machine = EFI_IMAGE_MACHINE_X64, .NumberOfSections = 1, .SizeOfOptionalHeader = sizeof(nt.OptionalHeader)};
    nt.OptionalHeader = {.Magic = EFI_IMAGE_NT_OPTIONAL_HDR64_MAGIC,
                         .AddressOfEntryPoint = kAddress,
                         .ImageBase = kBase,
                         .SectionAlignment = kAddress,
                         .FileAlignment = alignof(Body),
                         .SizeOfImage = 2 * kAddress,
                         .SizeOfHeaders = offsetof(TinyPe, body),
                         .Subsystem = subsystem,
                         .NumberOfRvaAndSizes = EFI_IMAGE_NUMBER_OF_DIRECTORY_ENTRIES};
    Relocations() = {kAddress + offsetof(Body, block), body.block.SizeOfBlock};
    // The section is 0x1000 bytes in memory but only sizeof(body) in the file, so the loader has
    // to fill the rest with zeros.
    section = {.VirtualSize = kAddress,
               .VirtualAddress = kAddress,
               .SizeOfRawData = sizeof(body),
               .PointerToRawData = offsetof(TinyPe, body),
               .Characteristics = EFI_IMAGE_SCN_CNT_CODE | EFI_IMAGE_SCN_MEM_EXECUTE};
  }

  EFI_IMAGE_DATA_DIRECTORY& Relocations() {
    return nt.OptionalHeader.DataDirectory[EFI_IMAGE_DIRECTORY_ENTRY_BASERELOC];
  }
  // The members lie in file order, so the struct's own memory is the file.
  std::string_view Text() const { return {reinterpret_cast<const char*>(this), sizeof(*this)}; }

  EFI_IMAGE_DOS_HEADER dos{EFI_IMAGE_DOS_SIGNATURE, {}, sizeof(dos)};
  EFI_IMAGE_NT_HEADERS64 nt{.Signature = EFI_IMAGE_NT_SIGNATURE};
  EFI_IMAGE_SECTION_HEADER section;
  Body body;
};

EFI_STATUS EFIAPI Succeed(EFI_HANDLE /*image*/, EFI_SYSTEM_TABLE* /*table*/) { return EFI_SUCCESS; }

EFI_LOADED_IMAGE_PROTOCOL* Loaded(EFI_HANDLE image) { return ProtocolOn<EFI_LOADED_IMAGE_PROTOCOL>(image); }

Result<EFI_HANDLE> Load(const TinyPe& file, size_t size = sizeof(TinyPe)) {
  // The copy is exactly `size` bytes on the heap, so that a sanitizer can notice a loader that
  // reads past the end of a file, even a shortened one.
  const std::vector<char> exact(file.Text().begin(), file.Text().begin() + size);
  EFI_HANDLE image = nullptr;
  TRY(gBS->LoadImage(false, gImageHandle, nullptr, exact.data(), size, &image));
  return image;
}

using ImagesTest = CoreTest;

TEST_F(ImagesTest, EachLoadIsRelocatedAndZeroFilled) {
  for (int load = 0; load < 2; ++load) {
    EFI_HANDLE image = *Load({kApplication, Succeed});
    auto* section = static_cast<uint8_t*>(Loaded(image)->ImageBase) + TinyPe::kAddress;
    EXPECT_EQ(reinterpret_cast<TinyPe::Body*>(section)->pointer, reinterpret_cast<uintptr_t>(section));
    // The first byte after the body must be 0. It is left at 1, so if the second load gets the
    // same memory, it passes only if that was cleared again.
    EXPECT_EQ(std::exchange(section[sizeof(TinyPe::Body)], 1), 0);
    EXPECT_EQ(Loaded(image)->ImageCodeType, EfiLoaderCode);
    // Exit on an image that was never started unloads it, and the handle goes too because nothing
    // else is installed on it.
    EXPECT_EQ(gBS->Exit(image, EFI_SUCCESS, 0, nullptr), EFI_SUCCESS);
    EXPECT_EQ(FindHandle(image), nullptr);
  }
}

TEST_F(ImagesTest, DamagedFilesAreRefused) {
  // Each case changes one thing in an otherwise valid file. Several go just over a limit: entry
  // point 0x2000 is the first address after the image, and a VirtualSize of 0x1001 ends the
  // section at 0x2001. Setting 0xFFC in the first relocation makes it 0xAFFC, whose 8 bytes would
  // end at 0x2004. A block size of 0 would keep a loop over the blocks from moving on.
  const std::pair<EFI_STATUS, void (*)(TinyPe&)> cases[] = {
      {EFI_UNSUPPORTED, [](TinyPe& pe) { pe.dos.e_magic = 0; }},
      {EFI_UNSUPPORTED, [](TinyPe& pe) { pe.nt.FileHeader.Machine = EFI_IMAGE_MACHINE_AARCH64; }},
      {EFI_UNSUPPORTED, [](TinyPe& pe) { pe.nt.OptionalHeader.Subsystem = 3; }},
      {EFI_LOAD_ERROR, [](TinyPe& pe) { pe.dos.e_lfanew = UINT32_MAX; }},
      {EFI_LOAD_ERROR, [](TinyPe& pe) { pe.nt.FileHeader.NumberOfSections = 2; }},
      {EFI_LOAD_ERROR, [](TinyPe& pe) { pe.nt.OptionalHeader.AddressOfEntryPoint = 0x2000; }},
      {EFI_LOAD_ERROR, [](TinyPe& pe) { pe.section.VirtualSize++; }},
      {EFI_LOAD_ERROR, [](TinyPe& pe) { pe.Relocations().Size = UINT32_MAX; }},
      {EFI_LOAD_ERROR, [](TinyPe& pe) { pe.body.block.SizeOfBlock = 0; }},
      {EFI_LOAD_ERROR, [](TinyPe& pe) { pe.body.relocations[1] = 0xF000; }},
      {EFI_LOAD_ERROR, [](TinyPe& pe) { pe.body.relocations[0] |= 0xFFC; }},
      {EFI_LOAD_ERROR, [](TinyPe& pe) { pe.nt.OptionalHeader.FileAlignment = 0; }},
      {EFI_LOAD_ERROR, [](TinyPe& pe) { pe.section.PointerToRawData -= alignof(TinyPe::Body); }},
      {EFI_LOAD_ERROR, [](TinyPe& pe) { pe.section.PointerToRawData++; }},
      {EFI_LOAD_ERROR,
       [](TinyPe& pe) { pe.body.relocations[0] = EFI_IMAGE_REL_BASED_DIR64 << 12 | sizeof(TinyPe::Body); }},
      {EFI_LOAD_ERROR, [](TinyPe& pe) { pe.body.pointer += 2 * sizeof(TinyPe::Body); }},
      {EFI_LOAD_ERROR, [](TinyPe& pe) { pe.body.block.VirtualAddress++; }},
      {EFI_LOAD_ERROR, [](TinyPe& pe) { pe.body.block.VirtualAddress = 2 * TinyPe::kAddress; }},
      {EFI_LOAD_ERROR, [](TinyPe& pe) { pe.nt.OptionalHeader.ImageBase += EFI_PAGE_SIZE; }},
      {EFI_OUT_OF_RESOURCES, [](TinyPe& pe) { pe.nt.OptionalHeader.SizeOfImage = UINT32_MAX; }},
  };
  for (const auto& entry : cases) {
    TinyPe file(kApplication, Succeed);
    entry.second(file);
    EXPECT_EQ(Load(file).Status(), entry.first) << "case " << &entry - cases;
  }
  // A file cut short at any length must be refused, even if only its last byte is missing.
  for (size_t size = 1; size < sizeof(TinyPe); ++size) EXPECT_FALSE(Load({kApplication, Succeed}, size)) << size;
}

TEST_F(ImagesTest, ExitReturnsToTheStarterAndLeavesOtherProtocolsOnTheHandle) {
  const auto entry = [](EFI_HANDLE self, EFI_SYSTEM_TABLE*) EFIAPI -> EFI_STATUS {
    // The nested image has to hand gRunning back when it returns, or the Exit below would be
    // refused.
    EXPECT_EQ(gBS->StartImage(*Load({kApplication, Succeed}), nullptr, nullptr), EFI_SUCCESS);
    EXPECT_EQ(gBS->UnloadImage(self), EFI_UNSUPPORTED);
    // Exit data has to be a pool block, since StartImage transfers it to the starter. If Exit came
    // back, the entry point would return EFI_SUCCESS and the check for EFI_ABORTED would fail.
    gBS->Exit(self, EFI_ABORTED, sizeof(u"why"), static_cast<CHAR16*>(PoolAllocCopy(sizeof(u"why"), u"why")));
    return EFI_SUCCESS;
  };
  // The extra protocol keeps the handle alive after the application is discarded, so the checks
  // below can still look at it.
  EFI_HANDLE image = Install(kFirst, nullptr, *Load({kApplication, entry}));
  Owned<CHAR16> data;
  UINTN size = 0;
  EXPECT_EQ(gBS->StartImage(image, &size, data.Out()), EFI_ABORTED);
  EXPECT_EQ(std::u16string(data.Get()), u"why");
  EXPECT_EQ(size, sizeof(u"why"));
  EXPECT_EQ(Loaded(image), nullptr);
  EXPECT_NE(FindInterface(image, kFirst), nullptr);
}

TEST_F(ImagesTest, ADriverStaysUntilItsUnloadFunctionAgrees) {
  EFI_HANDLE driver = *Load({kDriver, Succeed}), device = Install(kFirst);
  EXPECT_EQ(gBS->StartImage(driver, nullptr, nullptr), EFI_SUCCESS);
  // A resident driver is no longer in the loaded stage, so it can't be started again.
  EXPECT_EQ(gBS->StartImage(driver, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(gBS->UnloadImage(driver), EFI_UNSUPPORTED);
  // An error from the unload function is passed on and the driver stays resident, which lets the
  // second attempt below succeed.
  Loaded(driver)->Unload = [](EFI_HANDLE) EFIAPI -> EFI_STATUS { return EFI_ACCESS_DENIED; };
  EXPECT_EQ(gBS->UnloadImage(driver), EFI_ACCESS_DENIED);

  void* interface = nullptr;
  EFI_EVENT event = nullptr;
  gBS->OpenProtocol(device, &kFirst, &interface, driver, device, EFI_OPEN_PROTOCOL_BY_DRIVER);
  // The notify function is given as the start of the image's memory, which makes the event count
  // as calling the driver. That is why the report names image+0x0.
  gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, reinterpret_cast<EFI_EVENT_NOTIFY>(Loaded(driver)->ImageBase),
                   nullptr, &event);
  Loaded(driver)->Unload = [](EFI_HANDLE) EFIAPI -> EFI_STATUS { return EFI_SUCCESS; };
  EXPECT_EQ(gBS->UnloadImage(driver), EFI_SUCCESS);
  ExpectMisuse("an event still calls image+0x0");
  EXPECT_TRUE(FindInterface(device, kFirst)->opens.empty());

  // A driver whose entry point fails is discarded by StartImage itself, without any unload
  // function.
  driver = *Load({kDriver, [](EFI_HANDLE, EFI_SYSTEM_TABLE*) EFIAPI -> EFI_STATUS { return EFI_NO_MEDIA; }});
  EXPECT_EQ(gBS->StartImage(driver, nullptr, nullptr), EFI_NO_MEDIA);
  EXPECT_EQ(FindHandle(driver), nullptr);
}

TEST_F(ImagesTest, ADeviceThatLoadsFilesIsAskedOnlyForItsOwnPaths) {
  EFI_LOAD_FILE_PROTOCOL loader{[](auto*, auto*, BOOLEAN boot_policy, UINTN* size, void* buffer) EFIAPI -> EFI_STATUS {
    if (boot_policy == 0) return EFI_NO_MEDIA;
    // The needed size replaces the caller's, and the old value is what gets compared. A caller
    // with too little room thus learns the size and can ask again with a larger buffer.
    if (std::exchange(*size, sizeof(TinyPe)) < sizeof(TinyPe)) return EFI_BUFFER_TOO_SMALL;
    new (buffer) TinyPe(kApplication, Succeed);
    return EFI_SUCCESS;
  }};
  const DevicePath path = *DevPathAppendNode({}, MakeNode<PCI_DEVICE_PATH>());
  EFI_HANDLE device = Install(EFI_DEVICE_PATH_PROTOCOL_GUID, path.raw()), image = nullptr;
  // At this point the device has a path but nothing that loads files. The two calls after Install
  // show that boot_policy reaches the loader and that its error comes back unchanged.
  EXPECT_EQ(gBS->LoadImage(true, gImageHandle, path.raw(), nullptr, 0, &image), EFI_NOT_FOUND);
  Install(loader.kGuid, &loader, device);
  EXPECT_EQ(gBS->LoadImage(false, gImageHandle, path.raw(), nullptr, 0, &image), EFI_NO_MEDIA);
  ASSERT_EQ(gBS->LoadImage(true, gImageHandle, path.raw(), nullptr, 0, &image), EFI_SUCCESS);
  EXPECT_EQ(Loaded(image)->DeviceHandle, device);
}

// The header of a volume file whose sections' data are of these sizes, with no data checksum.
std::string FileHeader(const EFI_GUID& name, EFI_FV_FILETYPE type, std::initializer_list<size_t> sections) {
  EFI_FFS_FILE_HEADER header{.Name = name, .Type = type};
  size_t size = sizeof(header);
  // Each section starts at a multiple of 4 and has a 4-byte header. With a 24-byte file header,
  // sections of 5 and 2 bytes give 24 + 4 + 5 = 33, then 36 + 4 + 2 = 42.
  for (const size_t section : sections) size = (size + 3) / 4 * 4 + sizeof(UINT32) + section;
  // The size is stored in three bytes, lowest first: each step takes the low byte and shifts the
  // rest down, so 42 becomes 2A 00 00.
  for (uint8_t& byte : header.Size) byte = static_cast<uint8_t>(std::exchange(size, size >> 8));
  const auto* bytes = reinterpret_cast<const uint8_t*>(&header);
  // Makes the header's bytes add up to 0 modulo 256: a sum of 0x1F0 gives 0x10. The File field is
  // set only afterwards, so it has no part in the sum.
  header.IntegrityCheck.Header = static_cast<uint8_t>(-std::accumulate(bytes, bytes + sizeof(header), 0));
  header.IntegrityCheck.File = 0xAA;
  return {reinterpret_cast<const char*>(&header), sizeof(header)};
}

class VolumeTest : public CoreTest {
 protected:
  VolumeTest() {
    std::filesystem::create_directories(folder_ / "sanitize");
    const auto entry = [](EFI_HANDLE self, EFI_SYSTEM_TABLE*) EFIAPI -> EFI_STATUS {
      // A driver that runs the dispatcher from its own entry point must be turned away, not start
      // a second round inside the first.
      EXPECT_EQ(DispatchDrivers(), EFI_ALREADY_STARTED);
      started_.push_back(self);
      return EFI_SUCCESS;
    };
    const TinyPe driver(kDriver, entry);
    std::ofstream(folder_ / "sanitize/First.efi") << driver.Text();
    std::ofstream(folder_ / "sanitize/First.file_header")
        << FileHeader(kFirst, EFI_FV_FILETYPE_DRIVER, {driver.Text().size(), 5, 2});
    std::ofstream(folder_ / "sanitize/Second.efi") << driver.Text();
    std::ofstream(folder_ / "one") << "12345";
    std::ofstream(folder_ / "two") << "ab";
    // Of these only the first is in the volume: the second was never built and the third has no header.
    std::ofstream(folder_ / "firmware_volume.txt") << "11111111-2222-4333-8444-555555555555 driver First one two\n"
                                                      "22222222-2222-4333-8444-555555555555 driver NotBuilt\n"
                                                      "33333333-2222-4333-8444-555555555555 driver Second\n";
    // The folder is deleted before a test body runs, so the volume can't go back to the disk for
    // its contents.
    handle_ = AddDevice<FirmwareVolume>(ReadVolumeManifest(folder_)).handle();
    std::filesystem::remove_all(folder_);
  }

  // Static, because the entry point is a lambda without captures and has no fixture to reach.
  static inline std::vector<EFI_HANDLE> started_;
  // The process id keeps test processes that run side by side out of each other's folder.
  std::filesystem::path folder_ = testing::TempDir() + "orvix-volume-" + std::to_string(getpid());
  EFI_HANDLE handle_;
};

TEST_F(VolumeTest, DriversAreDispatchedOnceAndKnowTheirFile) {
  EXPECT_EQ(DispatchDrivers(), EFI_SUCCESS);
  // The one driver has already been started, so a second round finds nothing to do.
  EXPECT_EQ(DispatchDrivers(), EFI_NOT_FOUND);
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(Loaded(started_[0])->DeviceHandle, handle_);
  const DevicePathView path = *DevicePathView::Of(Loaded(started_[0])->FilePath);
  EXPECT_EQ(EFI_GUID(path.First().As<MEDIA_FW_VOL_FILEPATH_DEVICE_PATH>()->FvFileName), kFirst);
}

TEST_F(VolumeTest, SectionsAndFilesAreRead) {
  auto* volume = ProtocolOn<EFI_FIRMWARE_VOLUME2_PROTOCOL>(handle_);
  // The size given below is 3, so the fourth byte stays 0 and ends the string that EXPECT_STREQ
  // reads.
  char small[4] = "";
  void* given = small;
  Owned<void> allocated;
  UINTN size = 3;
  UINT32 status = 0;
  EXPECT_EQ(volume->ReadSection(volume, &kFirst, EFI_SECTION_RAW, 0, &given, &size, &status),
            EFI_WARN_BUFFER_TOO_SMALL);
  EXPECT_STREQ(small, "123");
  EXPECT_EQ(volume->ReadSection(volume, &kFirst, EFI_SECTION_RAW, 1, allocated.Out(), &size, &status), EFI_SUCCESS);
  EXPECT_EQ(std::string_view(static_cast<char*>(allocated.Get()), size), "ab");
  EXPECT_EQ(volume->ReadSection(volume, &kFirst, EFI_SECTION_RAW, 2, allocated.Out(), &size, &status), EFI_NOT_FOUND);

  EFI_FV_FILETYPE type = 0;
  UINTN probed_size = 0;
  // Without a buffer the call only tells the size, which the full read below must match.
  EXPECT_EQ(volume->ReadFile(volume, &kFirst, nullptr, &probed_size, &type, &status, &status), EFI_SUCCESS);
  EXPECT_EQ(volume->ReadFile(volume, &kFirst, allocated.Out(), &size, &type, &status, &status), EFI_SUCCESS);
  EXPECT_EQ(size, probed_size);
  using namespace std::string_view_literals;
  // Each section begins with its size in three bytes and its type. 9 is 4 + 5, three zeros pad it
  // to 12, and 6 is 4 + 2. The literals are split so that the digits and letters of the data don't
  // join the hex escape before them, and the sv suffix keeps the zeros.
  EXPECT_TRUE(std::string_view(static_cast<char*>(allocated.Get()), size)
                  .ends_with("\x09\0\0\x19"
                             "12345\0\0\0\x06\0\0\x19"
                             "ab"sv));
}

}  // namespace
}  // namespace board
