/*
 * Carries configuration strings between callers and the drivers that own the settings. For a
 * request or a configuration, Distribute cuts the text at its headers, finds the handle whose
 * device path matches the header, and calls the config access protocol there; Collect joins the
 * answers with `&`. An export needs no headers, and asks the pages one after another. The block
 * conversions and the search for an alternative configuration involve no page and work on the text
 * alone. Resulting strings leave through HandOver, in memory that passes to the caller.
 */
#include "board/hii/routing.h"

#include <cstring>
#include <vector>

#include "board/hii/bytes.h"
#include "board/hii/config_string.h"
#include "lib/base/tables.h"
#include "lib/device_path/device_path.h"
#include "uefi/hii_config.h"

namespace board {
namespace {

using Routing = EFI_HII_CONFIG_ROUTING_PROTOCOL;
using Access = EFI_HII_CONFIG_ACCESS_PROTOCOL;

struct Page {
  const Access* access;
  std::u16string path;  // as a header spells it
};

template <typename Protocol>
const Protocol* ProtocolOn(EFI_HANDLE handle, const EFI_GUID& guid) {
  void* interface = nullptr;
  if (handle == nullptr || EFI_ERROR(gBS->HandleProtocol(handle, &guid, &interface))) return nullptr;
  return static_cast<const Protocol*>(interface);
}

std::span<const UINT8> PathBytes(const EFI_DEVICE_PATH_PROTOCOL* path) {
  return {reinterpret_cast<const UINT8*>(path), DevPathSize(path)};
}

std::vector<Page> AllPages() {
  UINTN size = 0;
  // With no buffer and a size of 0, this call can only report how many bytes the handles take: 24
  // for three handles of 8 bytes. Its status needs no test, because a size that stays 0 ends the
  // search below.
  gBS->LocateHandle(ByProtocol, &Access::kGuid, nullptr, &size, nullptr);
  std::vector<EFI_HANDLE> handles(size / sizeof(EFI_HANDLE));
  if (handles.empty() || EFI_ERROR(gBS->LocateHandle(ByProtocol, &Access::kGuid, nullptr, &size, handles.data())))
    return {};
  std::vector<Page> pages;
  pages.reserve(handles.size());
  for (const EFI_HANDLE handle : handles) {
    pages.push_back({ProtocolOn<Access>(handle, Access::kGuid), ConfigHex(DevicePathBytesOf(handle))});
  }
  return pages;
}

// Copies the text and ends it with a zero. The copy returns the number of characters it wrote,
// which is also the index of the terminator: `abc` takes 8 bytes, with the zero at index 3.
EFI_STATUS HandOver(std::u16string_view text, EFI_STRING* result) {
  *result = static_cast<CHAR16*>(AllocateForCaller((text.size() + 1) * sizeof(CHAR16)));
  if (*result == nullptr) return EFI_OUT_OF_RESOURCES;
  (*result)[text.copy(*result, text.size())] = u'\0';
  return EFI_SUCCESS;
}

// Asks one page, and adds its answer to those before.
EFI_STATUS Collect(const Access& access, const CHAR16* request, const CHAR16** progress, std::u16string& answers) {
  EFI_STRING answer = nullptr;
  const EFI_STATUS status = access.ExtractConfig(&access, request, progress, &answer);
  // A page may succeed without giving an answer. That adds nothing, not even a separator.
  if (EFI_ERROR(status) || answer == nullptr) return status;
  answers.append(answers.empty() ? u"" : u"&").append(answer);
  gBS->FreePool(answer);
  return status;
}

// Calls `deliver(access, part, &progress)` for each part of `text` in turn, with the page that the part's header names.
EFI_STATUS Distribute(std::u16string_view text, const CHAR16** progress, auto&& deliver) {
  // The progress is set to the start of a part before anything in it can fail, so a bad header or
  // an unknown path is reported there. Parts before it have been delivered by then, and are not
  // undone.
  for (const std::u16string_view part : SplitAtHeaders(text)) {
    *progress = part.data();
    const std::optional<ConfigHeader> header = ParseConfigHeader(part);
    if (!header) return EFI_INVALID_PARAMETER;
    const Access* access = nullptr;
    // The pages are listed anew for each part, since a delivery may run driver code that installs
    // or removes some. If two have the same path, the first gets the part.
    for (const Page& page : AllPages()) {
      if (access == nullptr && SameHex(page.path, header->path)) access = page.access;
    }
    if (access == nullptr) return EFI_NOT_FOUND;

    // The page expects text that ends in a zero, but the part may be followed by the next header.
    // Hence the copy, which `reached` points into.
    const std::u16string copy(part);
    const CHAR16* reached = copy.c_str();
    if (const EFI_STATUS status = deliver(*access, copy.c_str(), &reached); EFI_ERROR(status)) {
      // Carries the page's progress from the copy over to the caller's text: for a part that
      // starts at 40, a page that stopped 7 characters in gives 47. A pointer outside the copy is
      // ignored, which leaves the start of the part.
      if (reached >= copy.c_str() && reached <= copy.c_str() + copy.size()) *progress += reached - copy.c_str();
      return status;
    }
  }
  *progress = text.data() + text.size();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ExtractConfig(const Routing*, const CHAR16* request, const CHAR16** progress, EFI_STRING* results) {
  if (progress != nullptr) *progress = request;
  if (request == nullptr || progress == nullptr || results == nullptr) return EFI_INVALID_PARAMETER;
  std::u16string answers;
  // One part that fails ends the call, and the answers gathered so far are dropped with `answers`.
  TRY(Distribute(request, progress, [&answers](const Access& access, const CHAR16* part, const CHAR16** reached) {
    return Collect(access, part, reached, answers);
  }));
  return HandOver(answers, results);
}

EFI_STATUS EFIAPI ExportConfig(const Routing*, EFI_STRING* results) {
  if (results == nullptr) return EFI_INVALID_PARAMETER;
  std::u16string answers;
  for (const Page& page : AllPages()) {
    // A page without storage refuses, and adds nothing.
    const CHAR16* progress = nullptr;
    // A null request asks a page for everything it has. Failures other than a lack of memory are
    // passed over, so that one page can't spoil the export of the rest.
    if (Collect(*page.access, nullptr, &progress, answers) == EFI_OUT_OF_RESOURCES) return EFI_OUT_OF_RESOURCES;
  }
  return HandOver(answers, results);
}

EFI_STATUS EFIAPI RouteConfig(const Routing*, const CHAR16* configuration, const CHAR16** progress) {
  if (progress != nullptr) *progress = configuration;
  if (configuration == nullptr || progress == nullptr) return EFI_INVALID_PARAMETER;
  return Distribute(configuration, progress, [](const Access& access, const CHAR16* part, const CHAR16** reached) {
    return access.RouteConfig(&access, part, reached);
  });
}

EFI_STATUS EFIAPI RoutingBlockToConfig(const Routing*, const CHAR16* request, const UINT8* block, UINTN size,
                                       EFI_STRING* response, const CHAR16** progress) {
  if (progress != nullptr) *progress = request;
  if (request == nullptr || block == nullptr || response == nullptr || progress == nullptr)
    return EFI_INVALID_PARAMETER;
  const std::u16string_view text = request;
  const ConfigResult<std::u16string> answer = BlockToConfig(text, {block, size});
  *progress += answer ? text.size() : answer.error().position;
  return answer ? HandOver(*answer, response) : answer.error().status;
}

EFI_STATUS EFIAPI RoutingConfigToBlock(const Routing*, const CHAR16* response, UINT8* block, UINTN* size,
                                       const CHAR16** progress) {
  if (progress != nullptr) *progress = response;
  if (response == nullptr || size == nullptr || progress == nullptr || (block == nullptr && *size != 0))
    return EFI_INVALID_PARAMETER;
  const ConfigResult<size_t> needed = ConfigToBlock(response, {block, *size});
  if (!needed) {
    *progress += needed.error().position;
    return needed.error().status;
  }
  // A caller can pass a null block with size 0 to learn the size. If 20 bytes are needed, a size
  // of 16 comes back as 20 with this error, while a size of 32 succeeds and comes back as 19.
  if (*needed > *size) {
    *size = *needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  *progress += SplitAtHeaders(response).front().size();
  // On success the standard asks for the index of the last byte that was changed.
  *size = *needed != 0 ? *needed - 1 : 0;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetAltConfig(const Routing*, const CHAR16* response, const EFI_GUID* guid, const CHAR16* name,
                               const EFI_DEVICE_PATH_PROTOCOL* path, const UINT16* id, EFI_STRING* result) {
  if (response == nullptr || result == nullptr) return EFI_INVALID_PARAMETER;
  // A count of zero makes a missing GUID an empty range, so that the null pointer is not read.
  const std::u16string guid_hex = ConfigHex(RawBytes(guid, guid != nullptr ? 1 : 0));
  const std::u16string name_hex = ConfigHex(ViewOf(name));
  const std::u16string path_hex = ConfigHex(PathBytes(path));
  // A missing id is kept apart from id 0, which is a value of its own.
  const auto found =
      FindAltConfig(response, {guid_hex, name_hex, path_hex, 0}, id != nullptr ? std::optional(*id) : std::nullopt);
  return found ? HandOver(*found, result) : EFI_NOT_FOUND;
}

constinit Routing gRoutingProtocol = {ExtractConfig,        ExportConfig,         RouteConfig,
                                      RoutingBlockToConfig, RoutingConfigToBlock, GetAltConfig};

}  // namespace

// The span looks into the installed protocol itself and is no copy, so it must not outlive the
// driver's device path.
std::span<const UINT8> DevicePathBytesOf(EFI_HANDLE driver) {
  return PathBytes(ProtocolOn<EFI_DEVICE_PATH_PROTOCOL>(driver, EFI_DEVICE_PATH_PROTOCOL_GUID));
}

void HiiConfigRouting::PowerOn() {
  // A null handle makes the installation create a new one for the protocol.
  EFI_HANDLE handle = nullptr;
  ASSERT_EFI_ERROR(gBS->InstallProtocolInterface(&handle, &Routing::kGuid, EFI_NATIVE_INTERFACE, &gRoutingProtocol));
}

}  // namespace board
