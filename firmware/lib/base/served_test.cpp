#include <gtest/gtest.h>

#include "lib/base/served.h"

namespace {

struct GAUGE_PROTOCOL {
  EFI_STATUS(EFIAPI* Read)(GAUGE_PROTOCOL* self, UINTN* level);
  EFI_STATUS(EFIAPI* Check)(GAUGE_PROTOCOL* self, UINTN limit);
  EFI_STATUS(EFIAPI* Set)(GAUGE_PROTOCOL* self, UINTN level);
};

class Gauge {
 public:
  GAUGE_PROTOCOL* Protocol() { return served_.get(); }
  int Entries() const { return entries_; }
  void Enter() { ++entries_; }

 private:
  EFI_STATUS Read(UINTN* level) const { return *level = level_, EFI_SUCCESS; }
  Result<void> Check(UINTN limit) const { return level_ <= limit ? Result<void>() : Error(EFI_BAD_BUFFER_SIZE); }
  Result<void> Set(UINTN level) { return level_ = level, Result<void>(); }

  UINTN level_ = 0;
  int entries_ = 0;
  Served<GAUGE_PROTOCOL, Gauge> served_{
      {.Read = Member<&Gauge::Read>::Call, .Check = Member<&Gauge::Check>::Call, .Set = Member<&Gauge::Set>::Call},
      this};
};

TEST(Member, ServesConstMethodsAsItServesTheOthers) {
  Gauge gauge;
  GAUGE_PROTOCOL* protocol = gauge.Protocol();
  ASSERT_EQ(protocol->Set(protocol, 7), EFI_SUCCESS);
  UINTN level = 0;
  EXPECT_EQ(protocol->Read(protocol, &level), EFI_SUCCESS);
  EXPECT_EQ(level, 7U);
  EXPECT_EQ(protocol->Check(protocol, 7), EFI_SUCCESS);
  EXPECT_EQ(protocol->Check(protocol, 6), EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ(protocol->Read(nullptr, &level), EFI_INVALID_PARAMETER);
  EXPECT_EQ(gauge.Entries(), 4);
}

}  // namespace
