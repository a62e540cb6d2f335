#include "lib/net/tftp.h"

#include <span>

#include "lib/base/number.h"
#include "lib/base/pool.h"

Result<UINT64> TftpQueryFileSize(EFI_MTFTP4_PROTOCOL& client, const AsciiString& name) {
  constexpr EFI_MTFTP4_OPTION kRequest = {"tsize", "0"};
  UINT32 length = 0;
  Owned<EFI_MTFTP4_PACKET> answer;
  TRY(client.GetInfo(&client, nullptr, name.CStr(), nullptr, 1, &kRequest, &length, answer.Out()));
  UINT32 count = 0;
  Owned<EFI_MTFTP4_OPTION> options;
  TRY(client.ParseOptions(&client, length, answer.Get(), &count, options.Out()));
  for (const auto [option, value] : std::span(options.Get(), count)) {
    if (ViewOf(option).starts_with(kRequest.OptionStr)) return ParseDecimal(ViewOf(value));
  }
  return Error(EFI_UNSUPPORTED);
}
