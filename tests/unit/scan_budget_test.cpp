// scan's budget of key derivation: decided in walk order whatever order the
// workers ask in. Each test's threads block until their file's turn, so the
// outcome does not depend on how they are scheduled.
#include <gtest/gtest.h>

#include <thread>

#include "commands/scan.h"

namespace {

TEST(ScanBudget, DecidedInWalkOrderWhateverOrderTheyAsk) {
  ScanBudget budget(10, 3);
  bool second = true, third = false;
  uint64_t left1 = 0, left2 = 0, left0 = 0;
  std::thread t2([&] { third = budget.ask(2, 3, false, left2); });
  std::thread t1([&] { second = budget.ask(1, 6, false, left1); });
  const bool first = budget.ask(0, 6, false, left0);
  t1.join();
  t2.join();
  EXPECT_TRUE(first);
  EXPECT_EQ(left0, 10u);
  EXPECT_FALSE(second);  // 6 of the 4 left
  EXPECT_EQ(left1, 4u);
  EXPECT_TRUE(third);  // what the refusal left is there for the next
  EXPECT_EQ(left2, 4u);
  EXPECT_EQ(budget.granted(), 9u);
}

TEST(ScanBudget, AFileDoneWithoutAskingLetsTheNextGo) {
  ScanBudget budget(5, 3);
  budget.done(0);
  budget.done(1);
  budget.done(1);  // again: harmless
  uint64_t left = 0;
  EXPECT_TRUE(budget.ask(2, 5, false, left));
  EXPECT_EQ(budget.granted(), 5u);
}

// A file done that asks after all (a kind scan thinks derives nothing) is
// decided at once, not left waiting for a turn that has passed.
TEST(ScanBudget, AFileDoneThatAsksIsDecidedAtOnce) {
  ScanBudget budget(5, 2);
  budget.done(0);
  budget.done(1);
  uint64_t left = 0;
  EXPECT_TRUE(budget.ask(0, 4, false, left));
  EXPECT_FALSE(budget.ask(1, 4, true, left));
  EXPECT_EQ(left, 1u);
}

TEST(ScanBudget, AnOpenFileHoldsTheNextUntilItIsDone) {
  ScanBudget budget(10, 2);
  uint64_t left = 0, leftLater = 0;
  ASSERT_TRUE(budget.ask(0, 2, true, left));
  bool later = false;
  std::thread t([&] { later = budget.ask(1, 5, false, leftLater); });
  EXPECT_TRUE(budget.askAgain(3, left));
  EXPECT_EQ(left, 8u);
  EXPECT_FALSE(budget.askAgain(6, left));
  EXPECT_EQ(left, 5u);
  budget.done(0);
  t.join();
  EXPECT_TRUE(later);
  EXPECT_EQ(leftLater, 5u);
  EXPECT_EQ(budget.granted(), 10u);
}

TEST(FileAllowance, AKeyFileAsksOnceForEveryTryLeft) {
  ScanBudget budget(1000, 2);
  {
    FileAllowance allowance(budget, 0);
    allowance.beginTry(0, 3);
    EXPECT_TRUE(allowance.allow(100));
    allowance.beginTry(1, 3);
    EXPECT_TRUE(allowance.allow(100));  // counted with the first
    EXPECT_EQ(allowance.granted(), 300u);
  }
  FileAllowance allowance(budget, 1);
  allowance.beginTry(1, 3);  // the first try failed before it derived
  EXPECT_TRUE(allowance.allow(100));
  EXPECT_EQ(allowance.granted(), 200u);
  EXPECT_EQ(budget.granted(), 500u);
}

TEST(FileAllowance, APkcs12FileAsksForEachRequest) {
  ScanBudget budget(250, 1);
  FileAllowance allowance(budget, 0);
  allowance.pkcs12(true);
  allowance.beginTry(0, 2);
  EXPECT_TRUE(allowance.allow(100));
  EXPECT_TRUE(allowance.allow(100));  // its keys inside an encrypted part
  allowance.beginTry(1, 2);
  EXPECT_FALSE(allowance.allow(100));
  ASSERT_TRUE(allowance.refused());
  EXPECT_EQ((*allowance.refused())[0], 100u);
  EXPECT_EQ((*allowance.refused())[1], 50u);
  EXPECT_FALSE(allowance.allow(1));  // refused once, refused after
  EXPECT_EQ(allowance.granted(), 200u);
}

TEST(FileAllowance, ARefusalCountsNothing) {
  ScanBudget budget(250, 2);
  {
    FileAllowance allowance(budget, 0);
    allowance.beginTry(0, 3);
    EXPECT_FALSE(allowance.allow(100));  // 300 of 250
    EXPECT_EQ(allowance.granted(), 0u);
  }
  FileAllowance next(budget, 1);
  EXPECT_TRUE(next.allow(250));
}

}  // namespace
