// Takes its input as a configuration string, one byte to a character, and also as the packages of a list.

#include <cstdlib>

#include "board/hii/config_string.h"
#include "board/hii/package_list.h"
#include "lib/hii/config.h"
#include "lib/hii/form_update.h"
#include "lib/hii/packages.h"

namespace {

constexpr EFI_GUID kGuid = "04030201-0605-0807-090a-0b0c0d0e0f10"_guid;
constexpr size_t kBlockSize = 32;

void Require(bool condition) {
  if (!condition) std::abort();
}

void TryAsConfiguration(std::u16string text) {
  std::vector<UINT8> block(kBlockSize);
  const auto needed = board::ConfigToBlock(text, block);
  // A failed parse must name a position within the text or just past its end, hence the inclusive
  // bound.
  Require(needed || needed.error().position <= text.size());

  // Whatever is answered from a block must store the same bytes back.
  const std::vector<UINT8> ones(kBlockSize, 0xFF);
  if (const auto response = board::BlockToConfig(text, ones)) {
    // The block starts as all ones, like the one the response was read from, so it stays equal
    // only if the response stores 0xFF wherever it writes. A response that fails to parse becomes
    // SIZE_MAX and breaks the bound as well.
    block = ones;
    Require(board::ConfigToBlock(*response, block).value_or(SIZE_MAX) <= kBlockSize && block == ones);
  }
  board::FindAltConfig(text, {}, 0);

  const bool matches = HiiConfigHeaderMatches(text, &kGuid, u"A");
  const String own = *HiiBuildConfigHeader(&kGuid, u"A", nullptr);
  // The matcher must agree with comparing the GUID and NAME parts one by one against a header
  // built from the same values. The path takes no part in this.
  Require(matches == (HiiConfigSubStringEqual(text, own, u"GUID=", u"&NAME=") &&
                      HiiConfigSubStringEqual(text, own, u"&NAME=", u"&PATH=")));
  HiiConfigStringLowerHex(text);
}

void TryAsPackages(ByteSpan packages) {
  const Bytes list = *HiiMakePackageList(kGuid, {packages});
  if (auto decoded = board::PackageList::Decode(*reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data()))) {
    for (board::StringPackage& strings : decoded->strings()) {
      strings.Set(1, u"changed");
      // A package must still decode after one of its strings has been set.
      Require(board::StringPackage::Decode(strings.Encoded()).has_value());
    }
  }
  const Result<HiiPackages> walk = HiiPackagesOf(list);
  if (!walk) return;
  const HII_OPCODE_BUFFER start(ifr::Sequence(ifr::Label(1), ifr::Subtitle(2)));
  const HII_OPCODE_BUFFER end(ifr::Label(ifr::kEndLabel));
  for (const HiiPackage package : *walk) {
    const Result<Bytes> updated = HiiFormPackageUpdate(&kGuid, 1, package, start, &end);
    if (!updated) continue;
    // The opcodes start right behind the package header, so it is cut off before parsing.
    const IfrOpcodes opcodes = *IfrOpcodes::Parse(updated->Span().subspan(sizeof(EFI_HII_PACKAGE_HEADER)));
    // The answer is dropped: the call only has to get through each opcode, whatever its length.
    for (const IfrOpcode opcode : opcodes) opcode.IsFormSetOfClass(kGuid);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TryAsConfiguration({data, data + size});
  TryAsPackages({data, size});
  return 0;
}
