// The counting rules of the allocation accounting, run over a memory manager of the test's own
// that records its calls and gives the results each case asks for.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/MemCheck.h"

namespace folioscope {
namespace {

// The memory manager under the counting operations: what it returns is set by each case.
struct FakeManager {
  static inline void* getResult = nullptr;
  static inline int freeStatus = 0;
  static inline void* reallocResult = nullptr;
  static inline int calls = 0;
  static inline void* lastBlock = nullptr;
  static inline std::size_t lastSize = 0;

  static void* GetMem(std::size_t size) {
    ++calls;
    lastSize = size;
    return getResult;
  }
  static int FreeMem(void* block) {
    ++calls;
    lastBlock = block;
    return freeStatus;
  }
  static void* ReallocMem(void* block, std::size_t size) {
    ++calls;
    lastBlock = block;
    lastSize = size;
    return reallocResult;
  }
};

class MemCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = OldMemoryManager;
    // The counting functions pass their calls on to OldMemoryManager; pointing it at the fake lets
    // each case choose the results and count the calls. SetUp saves the real manager and TearDown
    // puts it back.
    OldMemoryManager = {&FakeManager::GetMem, &FakeManager::FreeMem, &FakeManager::ReallocMem};
    FakeManager::calls = 0;
    FakeManager::freeStatus = 0;
    // LiveBlockCount is a global that outlives each case, so it is reset here. getResult and
    // reallocResult are not reset: each case sets them before it uses them.
    LiveBlockCount = 0;
  }
  void TearDown() override { OldMemoryManager = saved_; }

  // Two distinct addresses that the fake manager hands out.
  char blockA_[16];
  char blockB_[16];
  void* a_ = blockA_;
  void* b_ = blockB_;

 private:
  TMemoryManager saved_{};
};

// The count goes up only when the manager returns a block. A null result still reaches the
// manager, which is why calls is 2 while the count stays at 1.
TEST_F(MemCheck, GetMemCountsEveryBlockObtainedAndNoFailure) {
  FakeManager::getResult = a_;
  EXPECT_EQ(CountingGetMem(24), a_);
  EXPECT_EQ(FakeManager::lastSize, 24u);
  EXPECT_EQ(LiveBlockCount, 1);
  FakeManager::getResult = nullptr;
  EXPECT_EQ(CountingGetMem(1 << 30), nullptr);
  EXPECT_EQ(LiveBlockCount, 1);
  EXPECT_EQ(FakeManager::calls, 2);
}

// Freeing a real address lowers the count whatever status the manager returns, and that status is
// passed back unchanged. A null pointer still reaches the manager (calls ends at 3), but the count
// stays at 3.
TEST_F(MemCheck, FreeMemUncountsEveryRealAddressWhateverTheStatus) {
  LiveBlockCount = 5;
  EXPECT_EQ(CountingFreeMem(a_), 0);
  EXPECT_EQ(FakeManager::lastBlock, a_);
  EXPECT_EQ(LiveBlockCount, 4);
  FakeManager::freeStatus = 2;  // the old manager failed: passed on, counted all the same
  EXPECT_EQ(CountingFreeMem(b_), 2);
  EXPECT_EQ(LiveBlockCount, 3);
  EXPECT_EQ(CountingFreeMem(nullptr), 2);
  EXPECT_EQ(LiveBlockCount, 3);
  EXPECT_EQ(FakeManager::calls, 3);
}

// Worked numbers: each case starts at 10. Null grown into a block gives 11, a failed resize of a
// block gives 9, and a move or an in-place resize stays at 10.
TEST_F(MemCheck, ReallocMemCountsOnlyWhenTheAddressChanges) {
  const struct {
    const char* name;
    void* passed;
    void* returned;
    int change;
  } cases[] = {
      {"resized in place", a_, a_, 0},
      {"moved to a new address", a_, b_, 0},
      {"null resized to a real block", nullptr, a_, +1},
      {"resize failed", a_, nullptr, -1},
      {"null stays null", nullptr, nullptr, 0},
  };
  for (const auto& c : cases) {
    LiveBlockCount = 10;
    FakeManager::reallocResult = c.returned;
    EXPECT_EQ(CountingReallocMem(c.passed, 64), c.returned) << c.name;
    EXPECT_EQ(FakeManager::lastBlock, c.passed) << c.name;
    EXPECT_EQ(FakeManager::lastSize, 64u) << c.name;
    EXPECT_EQ(LiveBlockCount, 10 + c.change) << c.name;
  }
}

// Threads 0, 2, 4 and 6 free each block they get, and the other four keep theirs, so 4 × 50000 =
// 200000 blocks stay counted. Any lost update between threads would show up as a different total.
TEST_F(MemCheck, CountStaysExactUnderConcurrentAllocation) {
  FakeManager::getResult = a_;
  constexpr int kThreads = 8;
  constexpr int kRounds = 50000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kRounds; ++i) {
        CountingGetMem(8);
        // Half the threads release what they obtained.
        if (t % 2 == 0) CountingFreeMem(a_);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(LiveBlockCount, kThreads / 2 * kRounds);
}

// A block obtained under a TKeptBlocksScope goes into KeptBlockCount instead of LiveBlockCount.
// Freeing it later removes it from the kept blocks and leaves the live count alone, while b_,
// obtained outside any scope, is counted as usual.
TEST_F(MemCheck, KeptBlocksAreLeftOutOfTheCountAndSoIsTheirRelease) {
  FakeManager::getResult = a_;
  {
    TKeptBlocksScope kept;
    EXPECT_EQ(AccountedGetMem(32), a_);
    TKeptBlocksScope nested;  // an inner scope ends without ending the outer one
  }
  EXPECT_EQ(LiveBlockCount, 0);
  EXPECT_EQ(KeptBlockCount(), 1);

  FakeManager::getResult = b_;
  EXPECT_EQ(AccountedGetMem(32), b_);  // outside any scope: counted
  EXPECT_EQ(LiveBlockCount, 1);

  AccountedFreeMem(a_);
  EXPECT_EQ(FakeManager::lastBlock, a_);
  EXPECT_EQ(LiveBlockCount, 1);
  EXPECT_EQ(KeptBlockCount(), 0);
  AccountedFreeMem(b_);
  EXPECT_EQ(LiveBlockCount, 0);
}

TEST_F(MemCheck, KeptBlocksOfOtherThreadsAreCounted) {
  FakeManager::getResult = a_;
  TKeptBlocksScope kept;
  // The scope covers only the thread that opened it, so a block obtained on another thread is
  // counted.
  std::thread([] { AccountedGetMem(8); }).join();
  EXPECT_EQ(LiveBlockCount, 1);
  AccountedFreeMem(a_);
  EXPECT_EQ(LiveBlockCount, 0);
}

// Stopping is for good, so it runs in a child process of its own.
TEST_F(MemCheck, AfterTheStopNothingIsCountedAndTheCountStays) {
  // The child process makes four manager calls (three gets and one free), yet the count stays at
  // the 2 it had when StopCounting returned.
  EXPECT_EXIT(
      {
        FakeManager::getResult = a_;
        AccountedGetMem(8);
        AccountedGetMem(8);
        const int32_t atStop = StopCounting();
        AccountedFreeMem(a_);  // obtained while counting, released after: not seen
        AccountedGetMem(8);
        const bool ok = atStop == 2 && LiveBlockCount == 2 && !IsCounting() &&
                        FakeManager::calls == 4;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// INT32_MIN cannot be negated within int32_t, so it is the case that tests the edge of the sign
// handling.
TEST(IntToDecimal, WritesEverySignedValueWithoutLocale) {
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {-7, "-7"},
      {10, "10"},
      {-100, "-100"},
      {1234567, "1234567"},
      {INT32_MAX, "2147483647"},
      {INT32_MIN, "-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(IntToDecimal(c.value), c.text) << c.value;
}

TEST(LeakWarning, TextAndCaptionAreTheCodePage932Bytes) {
  const std::string suffix =
      "\x20\x89\xf1\x83\x81\x83\x82\x83\x8a\x81\x5b\x82\xf0\x89\xf0\x95"
      "\xfa\x82\xb5\x96\x59\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7";
  // The count comes first, written in decimal, followed by a fixed byte suffix; the second check
  // shows that a two-digit count works too.
  EXPECT_EQ(LeakWarningText(1), "1" + suffix);
  EXPECT_EQ(LeakWarningText(12), "12" + suffix);
  EXPECT_EQ(LeakWarningCaption(), "\x83\x81\x83\x82\x83\x8a\x81\x5b\x83\x8a\x81\x5b\x83\x4e\x83\x47"
                                  "\x83\x89\x81\x5b");
}

}  // namespace
}  // namespace folioscope
