#include "lib/hii/config.h"

#include "lib/base/format.h"
#include "lib/base/probe.h"
#include "lib/base/text.h"
#include "lib/device_path/device_path.h"
#include "lib/hii/protocols.h"
#include "lib/services/protocol.h"

namespace {

// The routing protocol wants a header in front of the browser's bare elements.
constexpr TextView kDummyHeader = u"GUID=00000000000000000000000000000000&NAME=0000&PATH=00";

constexpr TextView kGuidKey = u"GUID=";
constexpr TextView kNameKey = u"&NAME=";
constexpr TextView kPathKey = u"&PATH=";

std::optional<TextView> Stretch(TextView text, TextView start, TextView stop) {
  const std::optional<size_t> from = StrStr(text, start);
  const std::optional<size_t> length = from ? StrStr(Mid(text, *from), stop) : std::nullopt;
  if (!length) return std::nullopt;
  return Mid(text, *from, *length);
}

// Whether the value between two keys spells `items`, each as a number of its own width. It needs no memory, so that a
// page never mistakes a full pool for somebody else's request.
template <typename Items>
bool ValueSpells(TextView header, TextView key, TextView next_key, const Items& items) {
  constexpr size_t kDigits = 2 * sizeof(items[0]);
  const std::optional<TextView> stretch = Stretch(header, key, next_key);
  if (!stretch || stretch->size() != key.size() + kDigits * items.size()) return false;
  const CHAR16* digit = stretch->data() + key.size();
  for (const unsigned item : items) {
    for (size_t left = kDigits; left > 0; --left) {
      if (*digit++ != u"0123456789abcdef"[item >> 4 * (left - 1) & 0xF]) return false;
    }
  }
  return true;
}

Result<void> AppendValue(String& header, TextView key, const auto& items) {
  TRY(header.Append(key));
  for (const unsigned item : items) TRY(StrAppendFormat(header, sizeof(items[0]) == 1 ? u"%02X" : u"%04X", item));
  return {};
}

}  // namespace

Result<String> HiiBuildConfigHeader(const EFI_GUID* guid, TextView name, EFI_HANDLE driver) {
  const ByteSpan path = driver != nullptr ? TRY(DevPathOfHandle(driver)).bytes() : ByteSpan();
  String header;
  TRY(AppendValue(header, kGuidKey, guid != nullptr ? BytesOf(*guid) : ByteSpan()));
  TRY(AppendValue(header, kNameKey, name));
  TRY(AppendValue(header, kPathKey, path));
  HiiConfigStringLowerHex(header);
  return header;
}

void HiiConfigStringLowerHex(std::span<CHAR16> text) {
  bool in_value = false;
  for (CHAR16& character : text) {
    if (character == u'=' || character == u'&') in_value = character == u'=';
    if (in_value && CharIsHexDigit(character)) character = CharDowncase(character);
  }
}

bool HiiConfigSubStringEqual(TextView first, TextView second, TextView start, TextView stop) {
  const std::optional<TextView> stretch = Stretch(first, start, stop);
  return stretch && stretch == Stretch(second, start, stop);
}

bool HiiConfigHeaderMatches(TextView header, const EFI_GUID* guid, TextView name) {
  return (guid == nullptr || ValueSpells(header, kGuidKey, kNameKey, BytesOf(*guid))) &&
         (name.empty() || ValueSpells(header, kNameKey, kPathKey, name));
}

Result<void> HiiAppendWholeRange(String& request, size_t size) {
  return StrAppendFormat(request, u"&OFFSET=0&WIDTH=%016LX", size);
}

Result<String> HiiConfigBlockToResponse(const CHAR16* request, ByteSpan block) {
  const EFI_HII_CONFIG_ROUTING_PROTOCOL* routing = gHiiConfigRoutingProtocol;
  if (routing == nullptr) return Error(EFI_UNSUPPORTED);
  EFI_STRING response = nullptr;
  const CHAR16* progress = nullptr;
  TRY(routing->BlockToConfig(routing, request, block.data(), block.size(), &response, &progress));
  return String::Adopt(response);
}

Result<void> HiiConfigResponseToBlock(const CHAR16* response, MutableByteSpan block) {
  if (gHiiConfigRoutingProtocol == nullptr) return Error(EFI_UNSUPPORTED);
  UINTN size = block.size();
  const CHAR16* progress = nullptr;
  return gHiiConfigRoutingProtocol->ConfigToBlock(gHiiConfigRoutingProtocol, response, block.data(), &size, &progress);
}

Result<String> HiiBrowserCallbackData(const EFI_GUID& guid, TextView name) {
  const auto* browser = TRY(LocateProtocol<EFI_FORM_BROWSER2_PROTOCOL>());
  const String terminated_name = TRY(String::Copy(name));
  const auto retrieve = [&](UINTN* size, CHAR16* buffer) {
    return browser->BrowserCallback(browser, size, buffer, true, &guid, terminated_name.CStr());
  };
  // A browser may refuse a null buffer even when it is only asked for the size.
  const Vector<CHAR16> elements = TRY(ProbeAndFetch<CHAR16>(retrieve, 1));
  return StringFromBytes(BytesOf(elements));
}

Result<void> HiiBrowserCallbackData(const EFI_GUID& guid, TextView name, CHAR16* elements) {
  const auto* browser = TRY(LocateProtocol<EFI_FORM_BROWSER2_PROTOCOL>());
  const String terminated_name = TRY(String::Copy(name));
  UINTN size = 0;
  return browser->BrowserCallback(browser, &size, elements, false, &guid, terminated_name.CStr());
}

Result<void> HiiReadBrowserData(const EFI_GUID& guid, TextView name, MutableByteSpan block) {
  const String elements = TRY(HiiBrowserCallbackData(guid, name));
  const String response = TRY(String::Join({kDummyHeader, u"&", elements}));
  return HiiConfigResponseToBlock(response.CStr(), block);
}

Result<void> HiiWriteBrowserData(const EFI_GUID& guid, TextView name, ByteSpan block, TextView elements) {
  String request = TRY(String::Join({kDummyHeader, elements}));
  if (elements.empty()) TRY(HiiAppendWholeRange(request, block.size()));
  String response = TRY(HiiConfigBlockToResponse(request.CStr(), block));
  if (response.size() <= kDummyHeader.size()) return Error(EFI_DEVICE_ERROR);
  return HiiBrowserCallbackData(guid, name, &response[kDummyHeader.size() + 1]);
}
