// loadpcirom: loads and starts the UEFI drivers in option ROM files.

#include "lib/device_path/device_path.h"
#include "lib/services/loaded_image.h"
#include "lib/services/protocol.h"
#include "lib/shell/command.h"
#include "lib/shell/files.h"
#include "shell/commands/debug/compression/compress.h"
#include "shell/commands/debug/messages.h"
#include "shell/commands/debug/option_rom.h"
#include "shell/handles/relations.h"
#include "uefi/driver_model.h"
#include "uefi/loaded_image.h"

namespace shell::debug1 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-nc"}};

Result<void> StartDriver(Invocation& call, const RomImage& image, TextView file, size_t index) {
  const Bytes unpacked = image.is_compressed ? TRY(TRY(CompressedData::Inspect(image.driver)).Decompress()) : Bytes();
  const ByteSpan driver = image.is_compressed ? unpacked.Span() : image.driver;
  const DevicePath path = TRY(DevPathForFile(nullptr, TRY(Format(u"%s[%d]", file, index))));

  Result<LoadedImage> loaded = LoadedImage::Load(true, gImageHandle, path, driver);
  if (!loaded) return call.Fail(loaded.Status(), msg::kRomImageNotLoaded, file, index);
  const EFI_STATUS started = gBS->StartImage(loaded->Release(), nullptr, nullptr);
  if (EFI_ERROR(started)) return call.Fail(started, msg::kRomImageNotStarted, file, index);
  return {};
}

// EFI_NOT_FOUND when no driver has started.
Result<void> LoadPciRomImages(Invocation& call, ByteSpan rom, TextView file) {
  Result<void> outcome = Error(EFI_NOT_FOUND);
  OptionRomReader reader(rom);
  for (size_t index = 0;; ++index) {
    const Result<std::optional<RomImage>> next = reader.Next();
    if (!next) call.Complain(msg::kRomImageCorrupt, file, index);
    const std::optional<RomImage> image = next.ValueOr(std::nullopt);
    if (!image) return outcome;
    if (!image->driver.empty() && StartDriver(call, *image, file, index)) outcome = {};
  }
}

Result<void> LoadFile(Invocation& call, const EFI_SHELL_FILE_INFO& file) {
  if (EFI_ERROR(file.Status)) return call.Fail(SHELL_INVALID_PARAMETER, msg::kCannotOpenFile, file.FullName);
  if ((file.Info->Attribute & EFI_FILE_DIRECTORY) != 0) {
    return call.Fail(SHELL_INVALID_PARAMETER, msg::kDirectoryNotPermitted, file.FullName);
  }
  const Result<Bytes> rom = FileOf(file.Handle).ReadAll();
  if (rom.Status() == EFI_OUT_OF_RESOURCES) return call.Fail(SHELL_OUT_OF_RESOURCES, msg::kOutOfMemory);
  if (!rom) return call.Fail(SHELL_INVALID_PARAMETER, msg::kReadFileError, file.FullName);
  const Result<void> loaded = LoadPciRomImages(call, *rom, file.FullName);
  call.Print(msg::kRomLoadResult, file.FullName, loaded.Status());
  return loaded;
}

// Every device that no bus driver has made, with all below it.
Result<void> LoadPciRomConnectAll() {
  const HandleRelations relations = TRY(HandleRelations::Take());
  for (EFI_HANDLE handle : relations.Handles()) {
    TRY(CheckBreak());
    if (relations.ParentsOf(handle).empty() && !HasProtocol(handle, EFI_LOADED_IMAGE_PROTOCOL_GUID) &&
        !HasProtocol(handle, EFI_DRIVER_BINDING_PROTOCOL_GUID)) {
      gBS->ConnectController(handle, nullptr, nullptr, true);
    }
  }
  return {};
}

// Every file is opened for writing too, so a read-only one is refused as one that cannot be opened.
Result<void> LoadFiles(Invocation& call) {
  FileList files;
  for (const TextView word : call.Arguments()) {
    if (!files.AddOpened(word, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE)) {
      return call.Fail(SHELL_ACCESS_DENIED, msg::kCannotOpenFile, word);
    }
  }
  FirstFailure outcome;
  for (const EFI_SHELL_FILE_INFO& file : files) {
    TRY(CheckBreak());
    TRY(outcome.Note(LoadFile(call, file)));
  }
  return outcome.Get();
}

Result<void> LoadPciRomCommandMain(Invocation& call) {
  const Result<void> outcome = LoadFiles(call);
  if (!call.Has(u"-nc")) Ignore(LoadPciRomConnectAll());
  return outcome;
}

}  // namespace

extern constexpr Command kLoadPciRom = {.name = u"loadpcirom",
                                        .run = LoadPciRomCommandMain,
                                        .help = msg::kLoadpciromHelp,
                                        .options = kOptions,
                                        .arguments = AtLeast(1)};

}  // namespace shell::debug1
