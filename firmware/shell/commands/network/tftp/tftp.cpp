// tftp: downloads a file over the first network interface on which that succeeds.

#include "shell/commands/network/tftp/tftp.h"

#include <algorithm>

#include "lib/base/format.h"
#include "lib/base/number.h"
#include "lib/net/address.h"
#include "lib/net/service.h"
#include "lib/net/tftp.h"
#include "lib/shell/numbers.h"
#include "lib/shell/replace.h"
#include "shell/commands/network/tftp/messages.h"
#include "shell/commands/registration.h"
#include "uefi/managed_network.h"
#include "uefi/mtftp4.h"

namespace shell::tftp {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-i", OptionValue}, {u"-l", OptionValue}, {u"-r", OptionValue},
                                         {u"-c", OptionValue}, {u"-t", OptionValue}, {u"-s", OptionValue}};

constexpr EFI_MTFTP4_CONFIG_DATA kTftpConfigDefaults = {
    .UseDefaultSetting = true, .InitialServerPort = 69, .TryCount = 6, .TimeoutValue = 4};
constexpr UINT16 kDefaultBlockSize = 512;
constexpr UINT16 kSmallestBlockSize = 8;
constexpr UINT16 kLargestBlockSize = 65464;
constexpr UINT8 kEthernet = 1;

struct Request {
  EFI_MTFTP4_CONFIG_DATA config = kTftpConfigDefaults;
  UINT16 block_size = kDefaultBlockSize;
  TextView remote_path;
  AsciiString ascii_path;
  TextView local_path;
};

class TftpProgress {
 public:
  TftpProgress(Invocation& call, UINT64 file_size) : call_(call), file_size_(file_size) {}

  void Add(size_t bytes) {
    if (received_ == 0) Draw(0);
    const UINT64 shown = Step();
    received_ += bytes;
    if (Step() > shown) Draw(kLineLength);
  }

 private:
  static constexpr UINT64 kCells = 40;
  static constexpr size_t kLineLength = 53;

  // The server may send more than it has announced.
  UINT64 Step() const { return file_size_ == 0 ? 0 : std::min(received_, file_size_) * kCells / file_size_; }

  void Draw(size_t erased) const {
    CHAR16 backspaces[kLineLength];
    std::ranges::fill(backspaces, CHAR_BACKSPACE);
    CHAR16 bar[] = u"[                                        ]";
    for (size_t cell = 1; cell <= Step(); ++cell) bar[cell] = cell < Step() ? u'=' : u'>';
    call_.Print(msg::kProgress, TextView(backspaces, erased), bar, received_ / 1024);
  }

  Invocation& call_;
  UINT64 file_size_;
  UINT64 received_ = 0;
};

EFI_STATUS EFIAPI TftpProgressCheck(EFI_MTFTP4_PROTOCOL* /*client*/, EFI_MTFTP4_TOKEN* token, UINT16 length,
                                    EFI_MTFTP4_PACKET* packet) {
  ByteReader reader(BytesAt(packet, length));
  if (reader.ReadBigEndian<UINT16>().ValueOr(0) == EFI_MTFTP4_OPCODE_DATA && reader.Skip(sizeof(packet->Data.Block))) {
    static_cast<TftpProgress*>(token->Context)->Add(reader.Remaining());
  }
  return EFI_SUCCESS;
}

Result<String> TftpNicName(EFI_HANDLE nic, size_t index) {
  const auto network = TRY(Service<EFI_MANAGED_NETWORK_PROTOCOL>::Open(nic));
  EFI_SIMPLE_NETWORK_MODE mode{};
  if (const EFI_STATUS status = network->GetModeData(network.Get(), nullptr, &mode); status != EFI_NOT_STARTED)
    TRY(status);
  return Format(mode.IfType == kEthernet ? u"eth%d" : u"unk%d", index);
}

struct Download {
  Pages pages;
  size_t size;
};

Result<Download> TftpDownload(Invocation& call, EFI_MTFTP4_PROTOCOL& client, const Request& request, UINT64 size) {
  Pages pages = TRY(Pages::Allocate(EfiBootServicesData, std::max<UINT64>(size, 1)));
  CHAR8 block_size[sizeof("65535")];
  AsciiStrFormat(block_size, "%d", request.block_size);
  const EFI_MTFTP4_OPTION option = {"blksize", block_size};
  TftpProgress progress(call, size);
  EFI_MTFTP4_TOKEN token = {.Filename = request.ascii_path.CStr(),
                            .OptionCount = request.block_size == kDefaultBlockSize ? 0U : 1U,
                            .OptionList = &option,
                            .BufferSize = size,
                            .Buffer = pages.Span().data(),
                            .Context = &progress,
                            .CheckPacket = TftpProgressCheck};
  call.Print(msg::kDownloading, request.remote_path);
  const EFI_STATUS status = client.ReadFile(&client, &token);
  call.Print(msg::kNewLine);
  TRY(status);
  // A transfer that ends before the announced size has lost the rest of the file.
  if (token.BufferSize < size) return Error(EFI_END_OF_FILE);
  return Download{std::move(pages), size};
}

// Announces a failure with a message whose last argument is the status.
template <typename T>
Result<T> Told(Invocation& call, Result<T> step, EFI_STRING_ID id, const auto&... arguments) {
  if (!step) return call.FailPlain(step.Status(), id, arguments..., step.Status());
  return step;
}

Result<void> Store(Invocation& call, TextView path, ByteSpan contents) {
  Result<FileReplacement> file = FileReplacement::Begin(path);
  if (!file) return call.Fail(file.Status(), msg::kCannotOpenFile, path);
  const Result<void> written = file->Write(contents);
  return Told(call, written ? file->Commit() : written, msg::kWriteFailed, path);
}

Result<void> FetchOver(Invocation& call, EFI_HANDLE nic, TextView name, const Request& request) {
  const auto service = TRY(Told(call, Service<EFI_MTFTP4_PROTOCOL>::Open(nic), msg::kOpenFailed, name));
  EFI_MTFTP4_PROTOCOL& client = *service.Get();
  TRY(Told<void>(call, client.Configure(&client, &request.config), msg::kConfigureFailed, name));
  const TextView path = request.remote_path;
  const UINT64 size = TRY(Told(call, TftpQueryFileSize(client, request.ascii_path), msg::kSizeFailed, path, name));
  const Download download =
      TRY(Told(call, TftpDownload(call, client, request, size), msg::kDownloadFailed, path, name));
  return Store(call, request.local_path, download.pages.Span().first(download.size));
}

Result<UINT16> TftpTextToU16(Invocation& call, TextView option, UINT16 absent, UINT16 least = 0,
                             UINT16 most = UINT16_MAX) {
  const std::optional<TextView> text = call.Value(option);
  if (!text) return absent;
  const Result<UINTN> number = ShellLibTextToUintn(*text);
  if (!number || *number < least || *number > most) return call.InvalidArgument(*text);
  return static_cast<UINT16>(*number);
}

Result<Request> ReadRequest(Invocation& call) {
  const Result<Ip4Address> server = Ip4FromText(call.Argument(0));
  if (!server) return call.InvalidArgument(call.Argument(0));
  Request request = {.remote_path = call.Argument(1)};
  Result<AsciiString> ascii_path = ToAscii(request.remote_path);
  if (!ascii_path && ascii_path.Status() != EFI_OUT_OF_RESOURCES) return call.InvalidArgument(request.remote_path);
  request.ascii_path = TRY(ascii_path);
  request.local_path = request.remote_path;
  request.local_path.remove_prefix(request.remote_path.find_last_of(u"\\/") + 1);
  if (call.Arguments().size() > 2) request.local_path = call.Argument(2);

  EFI_MTFTP4_CONFIG_DATA& config = request.config;
  config.ServerIp = *server;
  config.LocalPort = TRY(TftpTextToU16(call, u"-l", config.LocalPort));
  config.InitialServerPort = TRY(TftpTextToU16(call, u"-r", config.InitialServerPort));
  config.TryCount = TRY(TftpTextToU16(call, u"-c", config.TryCount));
  config.TimeoutValue = TRY(TftpTextToU16(call, u"-t", config.TimeoutValue, 1));
  request.block_size = TRY(TftpTextToU16(call, u"-s", kDefaultBlockSize, kSmallestBlockSize, kLargestBlockSize));
  return request;
}

Result<void> TftpCommandMain(Invocation& call) {
  const Request request = TRY(ReadRequest(call));
  const Vector<EFI_HANDLE> nics = HandlesWith(EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL_GUID).ValueOr({});
  if (nics.empty()) return call.FailPlain(SHELL_NOT_FOUND, msg::kNoCard);
  const std::optional<TextView> wanted = call.Value(u"-i");
  bool is_found = false;
  for (size_t index = 0; index < nics.size(); ++index) {
    const Result<String> name = Told(call, TftpNicName(nics[index], index), msg::kNameFailed, index);
    if (!name || (wanted && *name != *wanted)) continue;
    is_found = true;
    if (FetchOver(call, nics[index], *name, request)) return {};
  }
  if (wanted && !is_found) return call.FailPlain(SHELL_NOT_FOUND, msg::kCardNotFound, *wanted);
  return Error(EFI_NOT_FOUND);
}

constexpr Command kTftp = {
    .name = u"tftp", .run = TftpCommandMain, .help = msg::kTftpHelp, .options = kOptions, .arguments = Between(2, 3)};
constexpr const Command* kCommands[] = {&kTftp};

constexpr EFI_GUID TFTP_COMMAND_PACKAGE_LIST_GUID = "738a9314-82c1-4592-8ff7-c1bdf1b20ed4"_guid;

constinit EFI_HII_HANDLE gTftpStringPack = nullptr;

constexpr CommandSet kCommandSet = {
    .package_list = TFTP_COMMAND_PACKAGE_LIST_GUID,
    .packages = &msg::kPackages,
    .strings = &gTftpStringPack,
    .man_file = u"ShellCommand",
    .profile = u"tftp",
    .profile_bit = 0x08,
    .usage = {.unknown_flag = msg::kUnknownFlag,
              .too_few = msg::kTooFewArguments,
              .too_many = msg::kTooManyArguments,
              .invalid_argument = msg::kInvalidArgument,
              .out_of_memory = msg::kOutOfMemory},
    .commands = kCommands,
};

}  // namespace
}  // namespace shell::tftp

Result<void> shell::TftpCommandConstructor() { return RegisterCommandSet(tftp::kCommandSet); }

void shell::TftpCommandDestructor() { UninstallCommandStrings(tftp::kCommandSet); }
