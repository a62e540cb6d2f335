#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "knobstore/catalog.h"
#include "knobstore/format.h"
#include "lib/services/image.h"
#include "lib/services/platform.h"
#include "lib/services/protocol.h"
#include "tests/support/leaks.h"
#include "tests/support/variables.h"
#include "uefi/firmware_volume.h"
#include "uefi/loaded_image.h"
#include "uefi/variable_lock.h"

namespace knobstore {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The tokens of testdata/pei.toml and testdata/dxe.toml.
enum : UINTN {
  kWord = 1,
  kStored,
  kGreenSeven,
  kRedSeven,
  kFlag,
  kZeroed,
  kVital,
  kSkuBuffer,
  kSkuText,
  kSkuWord,
  kStoredBuffer,
  kSkuStored,
  kRedOne,
  kLast = 16,
};
constexpr EFI_GUID kRed{1, 0, 0, {}};
constexpr EFI_GUID kGreen{2, 0, 0, {}};
constexpr EFI_GUID kBlue{3, 0, 0, {}};
constexpr EFI_GUID kVendor{9, 0, 0, {}};

std::vector<UINT8> Built(const std::string& name) {
  std::ifstream file(DATABASES + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Laid out by hand, so that the driver and the tool cannot share a misreading of the format.
const std::string kByHand =
    "3C197D3C2C68144CA68F552DEA4F437E 05000000 9C000000 04000000"
    "40000000 50000000 58000000 68000000 6C000000 70000000 00000000 0400 0100 0100 02 00"
    "73000002 9C000004 7C000080 90001021"             // 40: data at an odd offset, zeros, a variable, SKUs
    "2A000000 0400 0000"                              // 50: number 42 of space 0 is token 4
    "09000000000000000000000000000000"                // 58: the GUIDs
    "56000000"                                        // 68: the strings, "V"
    "0300 0200"                                       // 6C: the sizes
    "02 00 02"                                        // 70: the SKUs
    "3412 E1E2E3 00000000"                            // 73: values
    "00000000 75000000 0000 0100 03000000 0000 0000"  // 7C: the variable's head
    "98000000 70000000 0001 0000";                    // 90: the SKUs' head and values

// Starts the driver as the firmware would, from a volume and a hand-off list that hold the given databases.
class Knobstore : public TestWithVariables {
 protected:
  void Prepare(const std::vector<UINT8>& dxe, std::vector<UINT8> pei) {
    static std::vector<UINT8> section;
    section = dxe;
    volume_.ReadSection = [](auto*, const EFI_GUID*, EFI_SECTION_TYPE, UINTN, void** buffer, UINTN* size, UINT32*)
                              EFIAPI -> EFI_STATUS {
      *buffer = PoolAllocCopy(*size = section.size(), section.data());
      return *buffer != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
    };
    FindProtocol<EFI_LOADED_IMAGE_PROTOCOL>(gImageHandle)->DeviceHandle = InstallProtocol(nullptr, volume_)->Release();

    if (!pei.empty()) {
      pei.resize((pei.size() + 7) / 8 * 8);
      const auto length = static_cast<UINT16>(sizeof(EFI_HOB_GUID_TYPE) + pei.size());
      const EFI_HOB_GUID_TYPE block{{EFI_HOB_TYPE_GUID_EXTENSION, length, 0}, PEI_PCD_DATABASE_HOB_GUID};
      ASSERT_TRUE(AppendBytes(hand_off_, block, pei));
    }
    ASSERT_TRUE(AppendBytes(hand_off_, EFI_HOB_GENERIC_HEADER{EFI_HOB_TYPE_END_OF_HOB_LIST, 8, 0}));
    gBS->InstallConfigurationTable(&HOB_LIST_GUID, hand_off_.Release());
    ASSERT_TRUE(HobListConstructor());
  }

  void Start(const std::vector<UINT8>& dxe = Built("dxe.db"), const std::vector<UINT8>& pei = Built("pei.db")) {
    Prepare(dxe, pei);
    ASSERT_TRUE(gImage.entry());
    pcd = FindProtocol<PCD_PROTOCOL>();
  }

  std::string Buffer(UINTN token) const { return ToHex(BytesAt(pcd->GetPtr(token), pcd->GetSize(token))); }

  EFI_STATUS SetBuffer(UINTN token, std::string_view hex) const {
    const auto value = FromHex(hex);
    UINTN size = value.size();
    return pcd->SetPtr(token, &size, value.data());
  }

  std::vector<UINTN> Walk(const EFI_GUID* space) const {
    std::vector<UINTN> numbers;
    UINTN number = 0;
    while (pcd->GetNextToken(space, &number) == EFI_SUCCESS && numbers.size() < 100) numbers.push_back(number);
    EXPECT_EQ(number, 0U);
    return numbers;
  }

  static inline PCD_PROTOCOL* pcd = nullptr;

 private:
  EFI_FIRMWARE_VOLUME2_PROTOCOL volume_{};
  Bytes hand_off_;
};

TEST_F(Knobstore, ReadsTheStoredFormatWithoutAnEarlierPhase) {
  Start(FromHex(kByHand), {});
  EXPECT_EQ(pcd->Get16(1), 0x1234);
  EXPECT_EQ(pcd->Get32(2), 0U);
  EXPECT_EQ(Buffer(3), "E1E2");
  EXPECT_EQ(pcd->GetBoolByGuid(&kVendor, 42), 1);
  EXPECT_EQ(SetBuffer(3, "010203"), EFI_SUCCESS);
  EXPECT_EQ(VariableAsHex(u"V", kVendor), "00010203");
  EXPECT_EQ(ReadVariableWithAttributes(u"V", kVendor)->attributes, 3U);
}

TEST(KnobDatabase, RefusesWhatLeadsOutsideIt) {
  const std::pair<size_t, UINT8> damages[] = {
      {0x00, 0x00},  // signature
      {0x10, 0x04},  // version
      {0x14, 0x9D},  // length
      {0x18, 0x03},  // the zeros end within token 2
      {0x24, 0x59},  // misaligned GUIDs
      {0x3A, 0x05},  // more tokens by GUID than tokens
      {0x43, 0x03},  // datum size
      {0x43, 0x52},  // type
      {0x54, 0x05},  // token number
      {0x56, 0x01},  // GUID index
      {0x6C, 0xFF},  // maximum size
      {0x70, 0xFF},  // count of SKUs
      {0x7C, 0xFF},  // variable's name
  };
  for (const auto [offset, value] : damages) {
    auto bytes = FromHex(kByHand);
    bytes[offset] = value;
    EXPECT_EQ(PcdDatabaseBuild(bytes, {}).Status(), EFI_VOLUME_CORRUPTED) << offset;
  }
}

TEST_F(Knobstore, LeavesNothingBehindWhenMemoryRunsOut) {
  Prepare(Built("dxe.db"), Built("pei.db"));
  for (size_t nth = 1;; ++nth) {
    const board::Usage before = FirmwareUsage();
    const FailingAllocation failure(nth);
    const EFI_STATUS status = gImage.entry().Status();
    ASSERT_EQ(status, failure.HasFailed() ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS);
    if (status == EFI_SUCCESS) break;
    ASSERT_EQ(FirmwareUsage().pool_blocks, before.pool_blocks);
  }
  EXPECT_EQ(gImage.entry().Status(), EFI_ALREADY_STARTED);
}

TEST_F(Knobstore, GetsAndSetsInBothPhasesByNumberAndByGuid) {
  Start();
  auto* standard = FindProtocol<EFI_PCD_PROTOCOL>();
  EXPECT_EQ(pcd->Get16(kWord), 0x1234);
  EXPECT_EQ(pcd->GetBool(kFlag), 1);
  EXPECT_EQ(pcd->Get64(kZeroed), 0U);
  EXPECT_EQ(standard->Get8(&kGreen, 7), 0x47);
  EXPECT_EQ(standard->Get64(&kRed, 3), 0x1122334455667788U);

  EXPECT_EQ(pcd->Set64(kZeroed, UINT64_MAX), EFI_SUCCESS);
  EXPECT_EQ(standard->Set32(&kRed, 7, 0xAABBCCDD), EFI_SUCCESS);
  EXPECT_EQ(pcd->Get64(kZeroed), UINT64_MAX);
  EXPECT_EQ(pcd->Get32(kRedSeven), 0xAABBCCDD);
  EXPECT_EQ(pcd->GetBoolByGuid(&kRed, 2), 0);

  UINTN size = 5;
  EXPECT_EQ(pcd->SetPtr(kSkuBuffer, &size, "12345"), EFI_INVALID_PARAMETER);
  EXPECT_EQ(size, 4U);
  EXPECT_EQ(Buffer(kSkuBuffer), "01");
  EXPECT_EQ(pcd->SetPtr(kSkuBuffer, &size, "1234"), EFI_SUCCESS);
  EXPECT_EQ(Buffer(kSkuBuffer), "31323334");
}

TEST_F(Knobstore, RefusesUnknownTokensAndWrongSizes) {
  Start();
  const auto callback = [](const EFI_GUID*, UINTN, void*, UINTN) EFIAPI {};
  for (const UINTN token : {UINTN{0}, kLast + 1, UINTN{SIZE_MAX}}) {
    EXPECT_EQ(pcd->GetPtr(token), nullptr);
    EXPECT_EQ(pcd->GetSize(token), 0U);
    EXPECT_EQ(pcd->Set8(token, 1), EFI_NOT_FOUND);
    EXPECT_EQ(pcd->Set8ByGuid(&kRed, token, 1), EFI_NOT_FOUND);
    EXPECT_EQ(pcd->CallbackOnSet(nullptr, token, callback), EFI_NOT_FOUND);
    EXPECT_EQ(pcd->CancelCallback(nullptr, token, callback), EFI_NOT_FOUND);
  }
  EXPECT_EQ(pcd->Get64(kWord), 0U);
  EXPECT_EQ(pcd->Set8(kWord, 1), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SetBuffer(kWord, "0000"), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SetBuffer(kVital, "00"), EFI_INVALID_PARAMETER);
  EXPECT_EQ(pcd->Get16(kWord), 0x1234);
}

TEST_F(Knobstore, FollowsTheSku) {
  Start();
  auto* info = FindProtocol<EFI_GET_PCD_INFO_PROTOCOL>();
  EXPECT_EQ(info->GetSku(), 1U);
  EXPECT_EQ(pcd->Get16(kSkuWord), 0x111);
  EXPECT_EQ(Buffer(kSkuText), "63000000");

  pcd->SetSku(2);
  EXPECT_EQ(pcd->Get16(kSkuWord), 0x222);
  EXPECT_EQ(Buffer(kSkuBuffer), "040506");
  EXPECT_EQ(pcd->GetPtr(kVital), reinterpret_cast<void*>(0x2000));
  EXPECT_EQ(pcd->GetSize(kVital), 3U);

  // The tokens don't list this one: size and value are both SKU 0's, where there is such.
  pcd->SetSku(3);
  EXPECT_EQ(Buffer(kSkuBuffer), "0203");
  EXPECT_EQ(Buffer(kSkuText), "610062000000");
  EXPECT_EQ(SetBuffer(kSkuBuffer, "070809"), EFI_SUCCESS);
  EXPECT_EQ(pcd->Set16(kSkuWord, 0), EFI_NOT_FOUND);

  pcd->SetSku(0x101);
  EXPECT_EQ(info->GetSku(), 0U);
  EXPECT_EQ(Buffer(kSkuBuffer), "070809");
  pcd->SetSku(1);
  EXPECT_EQ(Buffer(kSkuBuffer), "01");
}

TEST_F(Knobstore, ReadsVariablesOverTheDefaults) {
  Start();
  PutVariable(u"Setup", "0011", kVendor);
  EXPECT_EQ(pcd->Get16(kStored), 0xBBAA);
  PutVariable(u"Setup", "0011223344", kVendor);
  EXPECT_EQ(pcd->Get16(kStored), 0x2211);
  EXPECT_EQ(Buffer(kStoredBuffer), "44C2");
  ASSERT_TRUE(DeleteVariable(u"Setup", kVendor));
  EXPECT_EQ(Buffer(kStoredBuffer), "44C2");
}

TEST_F(Knobstore, CreatesAndGrowsVariablesWithTheDefaultsOfBothPhases) {
  Start();
  EXPECT_EQ(pcd->Set16(kStored, 0x2211), EFI_SUCCESS);
  EXPECT_EQ(VariableAsHex(u"Setup", kVendor), "00112200C1C2");
  EXPECT_EQ(ReadVariableWithAttributes(u"Setup", kVendor)->attributes, 7U);

  PutVariable(u"Setup", "77", kVendor, kVolatileBootVariable);
  EXPECT_EQ(SetBuffer(kStoredBuffer, "010203"), EFI_SUCCESS);
  EXPECT_EQ(VariableAsHex(u"Setup", kVendor), "77AABB00010203");
  EXPECT_EQ(pcd->Set16(kStored, 0x4433), EFI_SUCCESS);
  EXPECT_EQ(VariableAsHex(u"Setup", kVendor), "77334400010203");

  EXPECT_EQ(pcd->Set8(kSkuStored, 5), EFI_SUCCESS);
  EXPECT_EQ(VariableAsHex(u"Own", kVendor), "05");

  const ProtectedVariable read_only(u"Setup");
  EXPECT_EQ(SetBuffer(kStoredBuffer, "09"), EFI_WRITE_PROTECTED);
  EXPECT_EQ(Buffer(kStoredBuffer), "010203");
}

TEST_F(Knobstore, LocksMarkedVariablesWithEachLockService) {
  static std::vector<std::u16string> locked;
  static const auto kRecord = [](VARIABLE_LOCK_PROTOCOL*, const CHAR16* name, const EFI_GUID* vendor)
                                  EFIAPI -> EFI_STATUS {
    if (*vendor == kVendor) locked.emplace_back(name);
    return EFI_SUCCESS;
  };
  VARIABLE_LOCK_PROTOCOL locker{kRecord};
  for (EFI_HANDLE handle : *HandlesWith(VARIABLE_LOCK_PROTOCOL_GUID)) {
    gBS->UninstallProtocolInterface(handle, &VARIABLE_LOCK_PROTOCOL_GUID, FindProtocol<VARIABLE_LOCK_PROTOCOL>(handle));
  }
  const auto first = InstallProtocol(nullptr, locker);
  Start();
  EXPECT_THAT(locked, ElementsAre(u"Setup", u"Own"));
  const auto second = InstallProtocol(nullptr, locker);
  EXPECT_EQ(locked.size(), 4U);
}

TEST_F(Knobstore, TellsCallbacksBeforeItStores) {
  Start();
  static std::vector<std::string> heard;
  const auto listen = [](const EFI_GUID* space, UINTN token, void* data, UINTN size) EFIAPI {
    heard.push_back(std::to_string(token) + ":" + std::to_string(pcd->Get16ByGuid(space, token)) + ">" +
                    ToHex(BytesAt(data, size)));
  };
  EXPECT_EQ(pcd->CallbackOnSet(nullptr, kWord, nullptr), EFI_INVALID_PARAMETER);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(pcd->CallbackOnSet(nullptr, kWord, listen), EFI_SUCCESS);
  EXPECT_EQ(pcd->CallbackOnSet(&kRed, 1, listen), EFI_SUCCESS);

  pcd->Set8(kWord, 1);
  pcd->Set16(kRedOne, 2);
  EXPECT_THAT(heard, IsEmpty());
  pcd->Set16(kWord, 3);
  EXPECT_EQ(pcd->Set8ByGuid(&kRed, 1, 4), EFI_INVALID_PARAMETER);
  pcd->Set16ByGuid(&kRed, 1, 5);
  EXPECT_THAT(heard, ElementsAre("1:4660>0300", "1:2>04", "1:2>0500"));

  EXPECT_EQ(pcd->CancelCallback(nullptr, kWord, listen), EFI_SUCCESS);
  EXPECT_EQ(pcd->CancelCallback(nullptr, kWord, listen), EFI_INVALID_PARAMETER);
}

TEST_F(Knobstore, LetsACallbackCancelItselfAndOthers) {
  Start();
  static std::string heard;
  static const PCD_PROTOCOL_CALLBACK kSecond = [](const EFI_GUID*, UINTN, void*, UINTN) EFIAPI { heard += "2"; };
  static const PCD_PROTOCOL_CALLBACK kThird = [](const EFI_GUID*, UINTN, void*, UINTN) EFIAPI { heard += "3"; };
  static const PCD_PROTOCOL_CALLBACK kFirst = [](const EFI_GUID*, UINTN token, void*, UINTN) EFIAPI {
    heard += "1";
    pcd->CancelCallback(nullptr, token, kFirst);
    pcd->CancelCallback(nullptr, token, kSecond);
    pcd->CallbackOnSet(nullptr, token, kFirst);
  };
  for (const auto callback : {kFirst, kSecond, kThird}) pcd->CallbackOnSet(nullptr, kFlag, callback);
  pcd->SetBool(kFlag, 0);
  pcd->SetBool(kFlag, 1);
  EXPECT_EQ(heard, "1331");
}

TEST_F(Knobstore, WalksTokensAndSpacesAcrossBothPhases) {
  Start();
  EXPECT_THAT(Walk(nullptr), ElementsAre(1, 2, 5, 6, 7, 8, 9, 10, 11, 12));
  EXPECT_THAT(Walk(&kRed), ElementsAre(7, 1, 3, 2));
  EXPECT_THAT(Walk(&kGreen), ElementsAre(7));
  EXPECT_THAT(Walk(&kVendor), IsEmpty());
  UINTN outside = kGreenSeven;
  EXPECT_EQ(pcd->GetNextToken(nullptr, &outside), EFI_NOT_FOUND);
  EXPECT_EQ(pcd->GetNextToken(&kBlue, &outside), EFI_NOT_FOUND);
  EXPECT_EQ(outside, kGreenSeven);

  std::vector<EFI_GUID> spaces;
  const EFI_GUID* space = nullptr;
  while (pcd->GetNextTokenSpace(&space) == EFI_SUCCESS) spaces.push_back(*space);
  EXPECT_THAT(spaces, ElementsAre(kGreen, kRed, kBlue));
  EXPECT_EQ(space, nullptr);
}

TEST_F(Knobstore, DescribesTokens) {
  Start();
  const auto describe = [](const EFI_GUID* space, UINTN token) -> std::string {
    auto* protocol = FindProtocol<GET_PCD_INFO_PROTOCOL>();
    EFI_PCD_INFO info;
    if (EFI_ERROR(space != nullptr ? protocol->GetInfoByGuid(space, token, &info) : protocol->GetInfo(token, &info))) {
      return "unknown";
    }
    const Owned<CHAR8> name(info.PcdName);
    return std::to_string(info.PcdType) + " " + std::to_string(info.PcdSize) + " " + (name ? name.Get() : "-");
  };
  EXPECT_EQ(describe(nullptr, 0), "0 0 -");
  EXPECT_EQ(describe(nullptr, kWord), "1 2 -");
  EXPECT_EQ(describe(nullptr, kFlag), "4 1 Late.Flag");
  EXPECT_EQ(describe(nullptr, kSkuText), "5 4 Late.SkuText");
  EXPECT_EQ(describe(nullptr, kRedOne), "unknown");
  EXPECT_EQ(describe(&kRed, 3), "3 8 Red.Three");
  EXPECT_EQ(describe(&kBlue, 0), "0 0 Blue");
  EXPECT_EQ(describe(&kBlue, 1), "unknown");
}

}  // namespace
}  // namespace knobstore
