/*
 * Tests storage::WithTransaction on one register, Остатки. It checks commit on success, rollback
 * on a failed Status or an exception, nested calls joining the outer transaction, failed single
 * writes inside undoing only themselves, and readers versus writers across threads. Count reads
 * the journal table directly with SQL, and Move saves one movement with a given _type and
 * quantity. Each test captures stdout, since storage prints while writing.
 */
#include <thread>

#include "storage_fixture.h"

namespace vorn::test {
namespace {

class TransactionsTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    Define({Object("Остатки", object_type::kRegister, {Dimension("Товар"), Resource("Количество")})});
  }
  int64_t Count() { return Get(Select(R"(SELECT COUNT(*) AS n FROM "Журнал_Остатки")").at(0), "n").AsInt(); }
  // The balance adds quantity times _type: Move(1, 10) followed by Move(-1, 3) leaves 10 - 3 = 7.
  Status Move(int type, double quantity) {
    auto saved = storage::Save("Остатки", {{"_type", Value(type)}, {"Товар", Value("Болт")}, {"Количество", Value(quantity)}});
    // Carries Save's error over into a Status so the lambda can return it from a transaction.
    if (!saved) return std::unexpected(saved.error());
    return Ok();
  }
};

TEST_F(TransactionsTest, CommitsOnSuccessAndRollsBackOnErrorOrException) {
  testing::internal::CaptureStdout();
  EXPECT_TRUE(storage::WithTransaction([&] {
    EXPECT_TRUE(Move(1, 10));
    // Reads inside see the writes made so far.
    EXPECT_EQ(storage::GetJournalBalance("Остатки", "Количество", {}), 10);
    return Move(-1, 3);
  }));
  auto failed = storage::WithTransaction([&]() -> Status {
    EXPECT_TRUE(Move(1, 100));
    // The 100 written in this call must be rolled back because the callback returned a failure.
    return Fail("отказ");
  });
  // The exception passes out of WithTransaction, and the 1000 written before it is rolled back.
  EXPECT_THROW(storage::WithTransaction([&]() -> Status {
                 EXPECT_TRUE(Move(1, 1000));
                 throw std::runtime_error("сбой");
               }),
               std::runtime_error);
  testing::internal::GetCapturedStdout();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "отказ");
  // Only the first call committed: 10 - 3 = 7 over its 2 rows; the 100 and the 1000 are gone.
  EXPECT_EQ(storage::GetJournalBalance("Остатки", "Количество", {}), 7);
  EXPECT_EQ(Count(), 2);
}

TEST_F(TransactionsTest, AFailedSaveInsideRollsBackOnlyItself) {
  testing::internal::CaptureStdout();
  EXPECT_TRUE(storage::WithTransaction([&] {
    EXPECT_TRUE(Move(1, 5));
    // A save with an unknown field fails but must not spoil the outer transaction.
    EXPECT_FALSE(storage::Save("Остатки", {{"НетТакого", Value(1)}}));
    EXPECT_TRUE(storage::WithTransaction([&] { return Move(1, 2); }));  // nested joins
    return Ok();
  }));
  testing::internal::GetCapturedStdout();
  // 5 + 2 = 7 shows the first write and the nested one committed with the outer transaction after
  // the failed save.
  EXPECT_EQ(storage::GetJournalBalance("Остатки", "Количество", {}), 7);
}

// A movement is one statement: inside a transaction it takes no savepoint, and one that
// fails (here a missing "_type") takes back only itself; the rest commits, the list total
// of the register stays exact, and alone a movement commits by itself.
TEST_F(TransactionsTest, AFailedMovementInsideTakesBackOnlyItself) {
  auto movement = [](double quantity) { return Record{{"_type", Value(1)}, {"Товар", Value("Болт")}, {"Количество", Value(quantity)}}; };
  auto total = [] { return storage::ListAdvanced("Остатки", "", 1, 20, "")->total; };
  EXPECT_EQ(total(), 0);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(storage::WithTransaction([&] {
    EXPECT_TRUE(storage::WriteMovement("Остатки", movement(5)));
    // A movement without _type is refused; the surrounding transaction goes on.
    EXPECT_FALSE(storage::WriteMovement("Остатки", {{"Товар", Value("Болт")}, {"Количество", Value(100)}}));
    EXPECT_FALSE(storage::WriteMovement("Остатки", {{"НетТакого", Value(1)}}));
    return storage::WriteMovement("Остатки", movement(2));
  }));
  // Outside any transaction, a movement commits by itself.
  EXPECT_TRUE(storage::WriteMovement("Остатки", movement(1)));
  auto failed = storage::WithTransaction([&]() -> Status {
    EXPECT_TRUE(storage::WriteMovement("Остатки", movement(1000)));
    return Fail("отказ");
  });
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(failed);
  // 5 + 2 + 1 = 8, with the 1000 rolled back with its failed transaction; 3 rows and the list
  // total of 3 agree.
  EXPECT_EQ(storage::GetJournalBalance("Остатки", "Количество", {}), 8);
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(total(), 3);
}

TEST_F(TransactionsTest, OtherWritersWaitWhileReadersDoNot) {
  std::atomic<bool> inside{false}, release{false};
  std::atomic<int64_t> seen_by_reader{-1};
  std::atomic<bool> writer_done{false};
  testing::internal::CaptureStdout();
  // Holds an open transaction with one uncommitted movement until release is set.
  std::thread holder([&] {
    storage::WithTransaction([&] {
      Move(1, 5);
      inside = true;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return Ok();
    });
  });
  while (!inside) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::thread writer([&] {
    Move(1, 1);
    writer_done = true;
  });
  std::thread reader([&] { seen_by_reader = Count(); });
  reader.join();  // not blocked, sees only committed rows
  // After 50 ms the second writer must still be waiting on the holder's transaction.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(writer_done.load());
  release = true;
  holder.join();
  writer.join();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(seen_by_reader.load(), 0);
  // Once released, both writes commit: the holder's and the waiting writer's, 2 rows.
  EXPECT_EQ(Count(), 2);
}

}  // namespace
}  // namespace vorn::test
