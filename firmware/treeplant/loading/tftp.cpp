#include "treeplant/loading/tftp.h"

#include "lib/base/number.h"
#include "lib/base/text.h"
#include "lib/device_path/text.h"
#include "lib/net/service.h"
#include "lib/net/tftp.h"
#include "lib/services/console.h"
#include "uefi/dhcp4.h"
#include "uefi/mtftp4.h"

namespace treeplant {
namespace {

constexpr size_t kLargestFile = 16 << 20;
constexpr UINT16 kTryCount = 6;
constexpr UINT16 kTimeoutSeconds = 4;

template <typename T>
Result<T> SayOnFailure(Result<T> result, TextView message) {
  if (!result) ConsolePrint(message);
  return result;
}

// A DHCP client that is stopped at the end, if this load started it.
class Lease {
 public:
  Lease() = default;
  Lease(const Lease&) = delete;
  ~Lease() {
    if (is_started_) client_->Stop(client_.Get());
  }

  Result<void> Open(EFI_HANDLE controller) {
    client_ = TRY(SayOnFailure(Service<EFI_DHCP4_PROTOCOL>::Open(controller, EFI_OPEN_PROTOCOL_BY_DRIVER),
                               u"Unable to open DHCP4 protocol\n"));
    return {};
  }

  Result<EFI_DHCP4_MODE_DATA> Obtain() {
    constexpr TextView kFailed = u"DHCP configuration failed\n";
    TRY(SayOnFailure(Configure(), u"Error while configuring the DHCP4 protocol\n"));
    const EFI_STATUS status = client_->Start(client_.Get(), nullptr);
    is_started_ = status == EFI_SUCCESS;
    if (status != EFI_ALREADY_STARTED) TRY(SayOnFailure<void>(status, kFailed));

    EFI_DHCP4_MODE_DATA mode = {};
    TRY(client_->GetModeData(client_.Get(), &mode));
    TRY(SayOnFailure<void>(mode.State == Dhcp4Bound ? EFI_SUCCESS : EFI_NO_RESPONSE, kFailed));
    return mode;
  }

 private:
  Result<void> Configure() {
    enum : UINT8 { kSubnetMask = 1, kRouter = 3, kParameterRequestList = 55 };
    UINT8 request[] = {kParameterRequestList, 2, kSubnetMask, kRouter};
    auto* option = reinterpret_cast<EFI_DHCP4_PACKET_OPTION*>(request);
    EFI_DHCP4_CONFIG_DATA settings = {.OptionCount = 1, .OptionList = &option};
    const EFI_STATUS status = client_->Configure(client_.Get(), &settings);
    // Then another client has configured the service, and its lease will do.
    return status == EFI_ACCESS_DENIED ? EFI_SUCCESS : status;
  }

  Service<EFI_DHCP4_PROTOCOL> client_;
  bool is_started_ = false;
};

// A bar when the file's size is known, and a growing figure when not.
class Progress {
 public:
  explicit Progress(UINT64 file_size) : file_size_(file_size) {}

  void Add(size_t bytes) {
    if (downloaded_ == 0 && file_size_ != 0) ConsolePrint(u"%s       0 Kb", kEmptyBar);
    if (downloaded_ == 0 && file_size_ == 0) ConsolePrint(u"    0 Kb");
    const UINT64 shown_step = Step();
    downloaded_ += bytes;
    if (Step() > shown_step) Show();
  }

 private:
  static constexpr TextView kEmptyBar = u"[                                        ]";
  static constexpr UINT64 kCells = kEmptyBar.size() - 2;
  static constexpr UINT64 kBytesPerFigure = 51'200;

  UINT64 Step() const {
    if (file_size_ == 0) return downloaded_ / kBytesPerFigure;
    return downloaded_ < file_size_ ? downloaded_ * kCells / file_size_ : kCells;
  }

  // Each line is as long as the one that it overwrites.
  void Show() const {
    CHAR16 line[64];
    const UINT64 kib = downloaded_ / 1024;
    const size_t length =
        file_size_ != 0 ? StrFormat(line, u"%s %7d Kb", kEmptyBar, kib) : StrFormat(line, u"%7d Kb", kib);
    for (size_t cell = 1; file_size_ != 0 && cell <= Step(); ++cell) line[cell] = cell < Step() ? u'=' : u'>';
    CHAR16 back[std::size(line)];
    for (CHAR16& character : back) character = CHAR_BACKSPACE;
    ConsolePrint(u"%s%s", TextView(back, length), line);
  }

  UINT64 file_size_;
  UINT64 downloaded_ = 0;
};

EFI_STATUS EFIAPI TftpShowProgress(EFI_MTFTP4_PROTOCOL* /*client*/, EFI_MTFTP4_TOKEN* token, UINT16 length,
                                   EFI_MTFTP4_PACKET* packet) {
  constexpr size_t kHeaderSize = offsetof(EFI_MTFTP4_DATA_HEADER, Data);
  if (length >= kHeaderSize && std::byteswap(UINT16{packet->OpCode}) == EFI_MTFTP4_OPCODE_DATA) {
    static_cast<Progress*>(token->Context)->Add(length - kHeaderSize);
  }
  return EFI_SUCCESS;
}

Result<Bytes> Download(EFI_MTFTP4_PROTOCOL& client, const AsciiString& name, size_t room, UINT64 reported_size) {
  Bytes file = TRY(SayOnFailure(Bytes::WithSize(room), u"Failed to allocate space for image\n"));
  Progress progress(reported_size);
  EFI_MTFTP4_TOKEN token = {.Filename = name.CStr(),
                            .BufferSize = room,
                            .Buffer = file.data(),
                            .Context = &progress,
                            .CheckPacket = TftpShowProgress};
  ConsolePrint(u"Downloading the file <%a> from the TFTP server\n", name);
  const EFI_STATUS status = client.ReadFile(&client, &token);
  ConsolePrint(u"\n");
  if (status == EFI_BUFFER_TOO_SMALL) ConsolePrint(u"Downloading failed, file larger than expected.\n");
  TRY(status);
  file.Truncate(token.BufferSize);
  return file;
}

// The size that the server reports is only a hint.
Result<Bytes> Fetch(EFI_MTFTP4_PROTOCOL& client, const AsciiString& name) {
  const UINT64 reported_size = TftpQueryFileSize(client, name).ValueOr(0);
  if (reported_size > kLargestFile) return Error(EFI_BUFFER_TOO_SMALL);
  if (reported_size != 0 && reported_size < kLargestFile) {
    Result<Bytes> file = Download(client, name, reported_size, reported_size);
    if (file.Status() != EFI_BUFFER_TOO_SMALL) return file;
  }
  return Download(client, name, kLargestFile, reported_size);
}

Result<Bytes> Load(const ConnectedPath& source) {
  const DeviceNodeView server_node = source.remaining.First();
  const auto* server = server_node.As<IPv4_DEVICE_PATH>();
  if (server == nullptr) return Error(EFI_UNSUPPORTED);
  const AsciiString name = TRY(ToAscii(TRY(DevPathRenderText(source.remaining.After(server_node)))));

  Lease lease;
  if (!server->StaticIpAddress) TRY(lease.Open(source.handle));
  const auto client = TRY(SayOnFailure(Service<EFI_MTFTP4_PROTOCOL>::Open(source.handle, EFI_OPEN_PROTOCOL_BY_DRIVER),
                                       u"Unable to open MTFTP4 protocol\n"));
  EFI_MTFTP4_CONFIG_DATA settings = {.StationIp = server->LocalIpAddress,
                                     .SubnetMask = server->SubnetMask,
                                     .GatewayIp = server->GatewayIpAddress,
                                     .ServerIp = server->RemoteIpAddress,
                                     .TryCount = kTryCount,
                                     .TimeoutValue = kTimeoutSeconds};
  if (!server->StaticIpAddress) {
    const EFI_DHCP4_MODE_DATA leased = TRY(lease.Obtain());
    settings.StationIp = leased.ClientAddress;
    settings.SubnetMask = leased.SubnetMask;
    settings.GatewayIp = leased.RouterAddress;
  }
  TRY(SayOnFailure<void>(client->Configure(client.Get(), &settings), u"Error while configuring the MTFTP4 protocol\n"));
  return Fetch(*client.Get(), name);
}

}  // namespace

bool TftpLoaderSupported(const ConnectedPath& source) {
  const DeviceNodeView server = source.remaining.First();
  return (server.Is(MESSAGING_DEVICE_PATH, MSG_IPv4_DP) || server.Is(MESSAGING_DEVICE_PATH, MSG_IPv6_DP)) &&
         source.remaining.After(server).First().Is(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP) &&
         HasProtocol(source.handle, EFI_MTFTP4_SERVICE_BINDING_PROTOCOL_GUID);
}

Result<Bytes> TftpLoaderLoad(const ConnectedPath& source) {
  Result<Bytes> file = Load(source);
  if (!file) ConsolePrint(u"Failed to download the file - Error=%r\n", file.Status());
  return file;
}

}  // namespace treeplant
