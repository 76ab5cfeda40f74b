// Page memory: the reserved range's boundaries, its growth and its huge pages.
#include "base/pages.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uintptr_t At(const uint8_t* p) {
  return reinterpret_cast<uintptr_t>(p);
}

// The byte at Lead lies on the boundary asked for, what is made usable can be written,
// and the reservation's end is kept, with huge pages and without.
TEST(Pages, RangeLaysItsBoundaryAndGrowsToWhatIsNeeded) {
  for (bool huge : {false, true}) {
    SCOPED_TRACE(huge);
    const size_t page = PageSize();
    const size_t align = huge && HugePageSize() != 0 ? HugePageSize() : page;
    PageRange r;
    ASSERT_TRUE(ReservePageRange(r, 2 * page, 3 * align + 1, huge));
    EXPECT_EQ(At(r.Map) % page, 0u);
    EXPECT_EQ(At(r.Map + 2 * page) % align, 0u);
    EXPECT_EQ(r.MapBytes, 2 * page + 4 * align);  // rounded up to the boundary
    EXPECT_EQ(r.UsableEnd, r.Map);

    uint8_t* need = r.Map + page + 10;
    ASSERT_TRUE(MakeUsableTo(r, need, page));
    EXPECT_GE(r.UsableEnd, need);
    std::memset(r.Map, 0xA5, static_cast<size_t>(need - r.Map));
    EXPECT_FALSE(MakeUsableTo(r, r.Map + r.MapBytes + 1, page));
    ASSERT_TRUE(MakeUsableTo(r, r.Map + r.MapBytes, page));
    EXPECT_EQ(r.UsableEnd, r.Map + r.MapBytes);
    r.Map[r.MapBytes - 1] = 1;
    ReleasePageRange(r);
    EXPECT_EQ(r.Map, nullptr);
  }
}

// Only whole huge pages are asked for, and a later call carries on from the end of the
// last one; without huge pages nothing is asked.
TEST(Pages, HugePagesAskedForWholeOnes) {
  PageRange r;
  ASSERT_TRUE(ReservePageRange(r, PageSize(), 8 * (HugePageSize() + PageSize()), true));
  const size_t huge = HugePageSize();
  uint8_t* boundary = r.Map + PageSize();
  AskHugePagesFor(r, boundary - 1, boundary + 2 * huge + 5);
  if (huge == 0) {
    EXPECT_EQ(r.HugeEnd, nullptr);
  } else if (r.HugeEnd != nullptr) {  // the system may refuse the hint
    EXPECT_EQ(r.HugeFrom, boundary);
    EXPECT_EQ(r.HugeEnd, boundary + 2 * huge);
    AskHugePagesFor(r, boundary, boundary + 4 * huge - 1);
    EXPECT_EQ(r.HugeFrom, boundary);
    EXPECT_EQ(r.HugeEnd, boundary + 3 * huge);
  }
  ReleasePageRange(r);

  PageRange small;
  ASSERT_TRUE(ReservePageRange(small, 0, 8 * PageSize(), false));
  EXPECT_EQ(small.HugeSize, 0u);
  AskHugePagesFor(small, small.Map, small.Map + small.MapBytes);
  EXPECT_EQ(small.HugeEnd, nullptr);
  ReleasePageRange(small);
}

}  // namespace
