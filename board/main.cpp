// The board: puts the machine together as the command line says, and runs it.

#include <cstdio>
#include <filesystem>

#include "board/browser/browser.h"
#include "board/core/account.h"
#include "board/core/boot.h"
#include "board/core/calendar.h"
#include "board/core/collation.h"
#include "board/core/cpu.h"
#include "board/core/decompression.h"
#include "board/core/firmware_volume.h"
#include "board/core/images.h"
#include "board/core/machine.h"
#include "board/core/path_protocols.h"
#include "board/core/random.h"
#include "board/core/report.h"
#include "board/core/system_control.h"
#include "board/core/uart.h"
#include "board/core/unicode.h"
#include "board/core/variables.h"
#include "board/devices/acpi/acpi.h"
#include "board/devices/console/console.h"
#include "board/devices/network/card.h"
#include "board/devices/pci/pci.h"
#include "board/devices/smbios/smbios.h"
#include "board/devices/storage/disk.h"
#include "board/devices/storage/file_faults.h"
#include "board/devices/storage/volume.h"
#include "board/hii/database.h"
#include "board/hii/routing.h"
#include "board/network/deferred.h"
#include "board/network/stack.h"
#include "board/options.h"

// A constant at namespace scope is private to its source file unless it is declared extern.
extern const char* const gModuleName = "Board";

namespace board {
namespace {

// The file stays open until the process ends.
std::FILE* CreateLog(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "we");
  // The lines below use the file without another test, so they count on RefuseInput not to return.
  if (file == nullptr) RefuseInput("cannot write " + path);
  // With line buffering, each finished line reaches the file at once, and is there even if the
  // process is killed later.
  std::setvbuf(file, nullptr, _IOLBF, 0);
  return file;
}

// Main calls this before it creates the firmware volume or a device, so the clock, the planned
// faults and the logs are in force while those are set up.
void ConfigureCore(const Options& options) {
  SetFastClock(options.fast_clock);
  FailAllocation(options.fail_alloc, FailureScope::kImages);
  // Zero stands for no planned fault. Both kinds can be asked for in the same run.
  if (options.kill_file != 0) FailFileChange(options.kill_file, FileFault::kKills);
  if (options.fail_file != 0) FailFileChange(options.fail_file, FileFault::kFails);
  TraceLeaks(options.trace_leaks);
  PretendUartIsRam(options.uart_as_ram);
  if (!options.usage.empty()) LogUsageTo(CreateLog(options.usage));
  if (!options.uart.empty()) {
    SetDebugLogSink(
        [file = CreateLog(options.uart)](std::string_view text) { std::fwrite(text.data(), 1, text.size(), file); });
  }
}

void AddNetwork(const Options& options) {
  AddDevice<DeferredCalls>();
  // Adapters are numbered from 0 in the order of the options, whether they use a tap or the user
  // network.
  UINT8 index = 0;
  for (const NetworkOption& network : options.networks) {
    AddDevice<NetworkAdapter>(network.tap ? OpenTap(*network.tap) : OpenUserNetwork(network.tftp_folder), index++);
  }
  if (!options.networks.empty()) AddDevice<NetworkStack>();
}

// In the order in which they are powered on.
void AddDevices(const Options& options) {
  AddDevice<Variables>(options.variables);
  AddDevice<RealTimeClock>();
  AddDevice<SystemControl>();
  AddDevice<Collation>();
  AddDevice<Decompression>();
  AddDevice<PathProtocols>();
  AddDevice<HiiDatabase>(!options.hii_without_forms);
  AddDevice<HiiConfigRouting>();
  AddDevice<FormBrowser>();
  AddDevice<Console>();
  AddDevice<Pci>(LoadPciFunctions(options.pci));
  AddDevice<Smbios>(LoadSmbios(options.smbios));
  // Volumes and disks share one count of ports: two volumes and a disk get 0, 1 and 2. Changing
  // the order of the two loops would renumber them.
  UINT16 port = 0;
  for (const VolumeOption& volume : options.volumes) AddDevice<Volume>(volume.directory, volume.size, port++);
  for (const std::string& disk : options.disks) AddDevice<Disk>(disk, port++);
  AddDevice<Cpu>();
  AddDevice<Acpi>();
  AddNetwork(options);
  AddDevice<RandomNumbers>();
}

EFI_GUID AddHostImage(FirmwareVolume& volume, const std::string& path, EFI_FV_FILETYPE type) {
  std::optional<MappedFile> file = MappedFile::Open(path);
  if (!file) RefuseInput("cannot read " + path);
  return volume.AddImage(std::move(*file), type);
}

FirmwareVolume& AddFirmwareVolume(const Options& options) {
  // The link leads to the running program, so the default images are found from any working
  // directory: for `/opt/bin/board` they lie in `/opt/bin/images`.
  const auto beside_program = std::filesystem::read_symlink("/proc/self/exe").replace_filename("images");
  auto& volume =
      AddDevice<FirmwareVolume>(ReadVolumeManifest(options.images.empty() ? beside_program.string() : options.images));
  for (const std::string& driver : options.drivers) AddHostImage(volume, driver, EFI_FV_FILETYPE_DRIVER);
  return volume;
}

EFI_GUID ChooseApplication(const Options& options, FirmwareVolume& volume) {
  // An image given to run is put into the firmware volume first, so that it is started by its GUID
  // just like the shell.
  if (!options.run.empty()) return AddHostImage(volume, options.run, EFI_FV_FILETYPE_APPLICATION);
  const VolumeFile* shell = volume.FindByName("Shell");
  if (shell == nullptr) RefuseInput("the firmware volume holds no shell");
  return shell->guid;
}

[[noreturn]] void Main(const Options& options) {
  ConfigureCore(options);
  FirmwareVolume& volume = AddFirmwareVolume(options);
  AddDevices(options);
  // With neither a shell command nor an image to run, the boot manager decides what starts. Run
  // does not come back, so the lines below serve only a direct start.
  if (!options.shell && options.run.empty()) Run([]() -> int { BootThroughManager(); });

  const EFI_GUID application = ChooseApplication(options, volume);
  // An image to run may come without `--shell`, and then gets empty load options. If both are
  // given, the words of `--shell` go to that image.
  const std::optional<std::u16string> load_options = FromUtf8(options.shell.value_or(""));
  if (!load_options) RefuseInput("the words of --shell are not UTF-8 text that UCS-2 can hold");
  // Capturing by reference is sound here: Main never returns, so its locals outlive the call.
  Run([&] { return BootApplication(volume, application, *load_options); });
}

}  // namespace
}  // namespace board

int main(int argc, char** argv) { board::Main(board::ParseOptions(argc, argv)); }
