// Memory for window pixels: ranges taken side by side, given back and taken
// again, and large pages wholly free handed back to the system.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gui/detail/PixelMemory.h"

namespace {

constexpr std::size_t kLargePage = 2u << 20;

// How many of the pages of [p, p + bytes) are in memory.
std::size_t Resident(unsigned char* p, std::size_t bytes) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> in((bytes + page - 1) / page);
  if (::mincore(p, bytes, in.data()) != 0) return SIZE_MAX;
  std::size_t n = 0;
  for (unsigned char c : in) n += c & 1;
  return n;
}

// Each case runs in a process of its own: the memory is the process's, and
// other tests' windows take and give it too.
#define IN_OWN_PROCESS(body)                          \
  GTEST_FLAG_SET(death_test_style, "threadsafe");     \
  EXPECT_EXIT(                                        \
      {                                               \
        body;                                         \
        std::_Exit(::testing::Test::HasFailure());    \
      },                                              \
      ::testing::ExitedWithCode(0), "")

void TakeAndGiveBack() {
  unsigned char* a = layer::TakePixelMemory(300000);
  unsigned char* b = layer::TakePixelMemory(70000);
  unsigned char* c = layer::TakePixelMemory(500000);
  ASSERT_TRUE(a && b && c);
  for (unsigned char* p : {a, b, c}) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 4096, 0u);
    EXPECT_TRUE(layer::IsPixelMemory(p));
  }
  // Written to their ends, none reaches another.
  std::memset(a, 1, 300000);
  std::memset(b, 2, 70000);
  std::memset(c, 3, 500000);
  EXPECT_EQ(a[299999], 1);
  EXPECT_EQ(b[0], 2);
  EXPECT_EQ(b[69999], 2);
  EXPECT_EQ(c[0], 3);

  // A range given back in the middle serves the next take that fits in it.
  layer::GivePixelMemory(b, 70000);
  unsigned char* b2 = layer::TakePixelMemory(60000);
  EXPECT_EQ(b2, b);
  // Neighbours given back make one range, whichever comes back first.
  layer::GivePixelMemory(a, 300000);
  layer::GivePixelMemory(b2, 60000);
  unsigned char* ab = layer::TakePixelMemory(300000 + 70000);
  EXPECT_EQ(ab, a);
  layer::GivePixelMemory(ab, 300000 + 70000);
  layer::GivePixelMemory(c, 500000);

  int onHeap = 0;
  EXPECT_FALSE(layer::IsPixelMemory(reinterpret_cast<unsigned char*>(&onHeap)));
  void* heap = std::malloc(100000);
  EXPECT_FALSE(layer::IsPixelMemory(static_cast<unsigned char*>(heap)));
  std::free(heap);
}

TEST(PixelMemory, RangesAreApartAndWhatIsGivenBackIsTakenAgain) { IN_OWN_PROCESS(TakeAndGiveBack()); }

// Pages wholly free again leave memory: a window's pixels gone for good
// cost nothing once their buffers are given back.
void GiveBackLargePages() {
  const std::size_t big = 3 * kLargePage;
  unsigned char* p = layer::TakePixelMemory(big);
  ASSERT_TRUE(p);
  std::memset(p, 7, big);
  ASSERT_NE(Resident(p, big), SIZE_MAX);
  EXPECT_GT(Resident(p, big), 0u);
  layer::GivePixelMemory(p, big);
  // Every large page inside the range is gone; at most the pages of the
  // large pages it shares at its ends with other ranges stay.
  const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(p) + kLargePage - 1) / kLargePage * kLargePage;
  const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(p) + big) / kLargePage * kLargePage;
  ASSERT_GT(to, from);
  EXPECT_EQ(Resident(reinterpret_cast<unsigned char*>(from), to - from), 0u);
  // And the range serves again, reading as fresh memory.
  unsigned char* q = layer::TakePixelMemory(big);
  EXPECT_EQ(q, p);
  EXPECT_EQ(q[from - reinterpret_cast<std::uintptr_t>(p)], 0);
  layer::GivePixelMemory(q, big);
}

TEST(PixelMemory, LargePagesWhollyFreeGoBackToTheSystem) { IN_OWN_PROCESS(GiveBackLargePages()); }

}  // namespace
