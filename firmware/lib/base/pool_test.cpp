#include "lib/base/pool.h"

#include <gtest/gtest.h>

#include "lib/base/format.h"
#include "lib/base/shared.h"
#include "tests/support/leaks.h"

namespace {

TEST(Pool, ReallocZeroesWhatItAddsAndKeepsTheOldBlockOnFailure) {
  const LeakCheck leak_check;
  void* block = PoolAllocCopy(2, "ab");
  {
    const FailingAllocation failure(1);
    EXPECT_EQ(PoolRealloc(2, 4, block), nullptr);
  }
  block = PoolRealloc(2, 4, block);
  EXPECT_EQ(memcmp(block, "ab\0\0", 4), 0);
  PoolRelease(PoolRealloc(4, 1, block));
}

TEST(Pool, FreesADerivedObjectThroughAnyOfItsBases) {
  struct First {
    virtual ~First() = default;
  };
  struct Second {
    virtual ~Second() = default;
  };
  struct Both : First, Second {
    String text = *String::Copy(u"held");
  };
  const LeakCheck leak_check;
  const Owned<Second> owner = *Make<Both>();
}

TEST(Shared, TheLastReferenceDestroysTheObjectWhereverItWasFound) {
  const LeakCheck leak_check;
  static int destroyed = 0;
  struct Counted {
    ~Counted() { ++destroyed; }
    UINT64 wide = 0;
  };
  destroyed = 0;
  {
    Shared<Counted> first = *Shared<Counted>::Make();
    EXPECT_EQ(first.Count(), 1);
    Shared<Counted> found = Shared<Counted>::Of(*first);
    const Shared<Counted> copy = found;
    EXPECT_EQ(first.Count(), 3);
    EXPECT_TRUE(copy == first);
    first.Reset();
    found = {};
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(copy.Count(), 1);
    EXPECT_EQ(reinterpret_cast<UINTN>(copy.Get()) % alignof(Counted), 0);
  }
  EXPECT_EQ(destroyed, 1);
  ExpectCleanFailureOfEachAllocation([] { return Shared<Counted>::Make(); });
}

TEST(Pool, GivesBackPagesInPart) {
  const LeakCheck leak_check;
  const size_t before = FirmwareUsage().pages;
  Pages pages = *Pages::Allocate(EfiBootServicesData, 3 * 4096 + 1);
  pages.Truncate(4097);
  EXPECT_EQ(FirmwareUsage().pages - before, 2);
}

TEST(Pool, RunningOutLeavesAStringAsItWas) {
  const std::u16string long_text(500, u'x');
  for (const auto change : {+[](String& text, TextView more) { return text.Append(more); },
                            +[](String& text, TextView more) { return text.Assign(more); },
                            +[](String& text, TextView more) { return text.Replace(1, 1, more); },
                            +[](String& text, TextView more) { return StrAppendFormat(text, u"%s", more); }}) {
    ExpectCleanFailureOfEachAllocation([&]() -> Result<void> {
      String text = TRY(String::Copy(u"abc"));
      const Result<void> result = change(text, long_text);
      EXPECT_EQ(TextView(text.CStr()) == u"abc", !result.Ok());
      return result;
    });
  }
}

TEST(Pool, StringsGrowGeometrically) {
  const FailingAllocation failure(20);
  String text;
  for (int i = 0; i < 100'000; ++i) ASSERT_TRUE(StrAppendFormat(text, u"%c", u'x'));
}

}  // namespace
