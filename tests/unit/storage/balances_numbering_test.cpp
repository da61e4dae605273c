/*
 * Tests register balances, the removal and summing of a document's movements, and document
 * numbering, on a fixture that defines the register Остатки and the numbered document Заказ.
 * Balances add quantities signed by _type over rows whose dimensions match, where an empty or null
 * dimension matches any value. Numbers come from the template plus one past the highest stored
 * counter of the current prefix, and this holds under concurrent saves too.
 */
#include <set>
#include <thread>

#include <fmt/format.h>

#include "core/datetime.h"
#include "storage/balances.h"
#include "storage_fixture.h"

namespace vorn::test {
namespace {

using ::testing::ElementsAreArray;

class BalancesNumberingTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    ObjectMetadata order = Object("Заказ", object_type::kDocument, {Field("Номер"), Field("Сумма", data_type::kNumber)});
    // A year token followed by a four-digit counter; NumberingField names the field that receives
    // the generated number.
    order.NumberingTemplate = "ПН-{YYYY}-{0000}";
    order.NumberingField = "Номер";
    Define({Object("Остатки", object_type::kRegister,
                   {Dimension("Товар"), Dimension("Склад"), Resource("Количество")}),
            order});
  }
  // type is the movement's sign: 1 adds, -1 subtracts, and 0 is ignored by balances.
  void Move(int type, const std::string& item, const std::string& store, double quantity) {
    MustSave("Остатки", {{"_type", Value(type)}, {"Товар", Value(item)}, {"Склад", Value(store)}, {"Количество", Value(quantity)}});
  }
  ObjectMetadata Order() { return *GlobalRegistry().Find("Заказ"); }
  // The expected year is read from the same clock the numbering uses, at run time.
  static std::string Year() { return FormatDateTime(Now(), "%Y"); }
};

// For Болт at Главный: 10 + 5 - 3 = 12, and the entry of type 0 does not count. Adding Дальний's 7
// gives 19, and Гайка's 2 brings the total to 21.
TEST_F(BalancesNumberingTest, BalanceSumsSignedMovementsOfMatchingRows) {
  EXPECT_EQ(storage::GetJournalBalance("Остатки", "Количество", {}), 0);  // no rows yet
  Move(1, "Болт", "Главный", 10);
  Move(1, "Болт", "Главный", 5);
  Move(-1, "Болт", "Главный", 3);
  Move(0, "Болт", "Главный", 100);  // an accounting entry never counts
  Move(1, "Болт", "Дальний", 7);
  Move(1, "Гайка", "Главный", 2);
  struct Case {
    std::map<std::string, Value> dimensions;
    double balance;
  } cases[] = {
      {{{"Товар", Value("Болт")}, {"Склад", Value("Главный")}}, 12},
      {{{"Товар", Value("Болт")}, {"Склад", Value("Пустой")}}, 0},
      {{{"Товар", Value("Болт")}, {"Склад", Value("")}}, 19},  // empty: every warehouse
      {{{"Товар", Value("Болт")}, {"Склад", Value()}}, 19},
      {{}, 21},
  };
  for (const auto& c : cases)
    EXPECT_EQ(storage::GetJournalBalance("Остатки", "Количество", c.dimensions), c.balance) << ToText(Value(Record(c.dimensions.begin(), c.dimensions.end())));
  EXPECT_EQ(storage::GetJournalBalance("Остатки", "НетТакого", {}), 0);  // a failing query
  EXPECT_EQ(storage::GetJournalBalance("НетТакого", "Количество", {}), 0);
}

// A register whose table is missing or has no "parent_id" holds no movements of any
// document: removing and summing them finds nothing and fails nothing. Any other failure of
// those statements is reported.
TEST_F(BalancesNumberingTest, ARegisterWithoutTableOrDocumentColumnHoldsNoMovements) {
  // Sums the movements of document Заказ with id 1, grouped by Товар.
  auto sum = [] { return storage::SumDocumentMovements("Остатки", "Количество", {"Товар"}, "Заказ", Value(int64_t{1})); };
  // First there is no journal table at all, then a table without parent_id; in both shapes removal
  // and summing succeed and find nothing.
  const char* const shapes[] = {
      R"(DROP TABLE "Журнал_Остатки")",
      R"(CREATE TABLE "Журнал_Остатки" (id INTEGER PRIMARY KEY, _type INTEGER, "Товар" TEXT, "Количество" REAL))",
  };
  for (const char* shape : shapes) {
    ASSERT_TRUE(storage::QueryRaw(shape)) << shape;
    EXPECT_TRUE(storage::DeleteMovements("Заказ", Value(int64_t{1}))) << shape;
    EXPECT_TRUE(storage::DeleteMovements("Заказ", std::nullopt)) << shape;
    auto sums = sum();
    ASSERT_TRUE(sums) << shape << ": " << sums.error().message;
    EXPECT_TRUE(sums->empty()) << shape;
  }
  ASSERT_TRUE(storage::QueryRaw(R"(ALTER TABLE "Журнал_Остатки" ADD COLUMN parent_id INTEGER)"));
  // With parent_id but no parent_type, the statements fail and the failure is reported.
  EXPECT_FALSE(storage::DeleteMovements("Заказ", Value(int64_t{1})));  // no parent_type
  EXPECT_FALSE(sum());
  ASSERT_TRUE(storage::QueryRaw(R"(ALTER TABLE "Журнал_Остатки" ADD COLUMN parent_type TEXT)"));
  ASSERT_TRUE(storage::QueryRaw(
      R"(INSERT INTO "Журнал_Остатки" (parent_id, parent_type, _type, "Товар", "Количество") VALUES (1, 'Заказ', -1, 'Болт', 2))"));
  auto sums = sum();
  ASSERT_TRUE(sums);
  ASSERT_EQ(sums->size(), 1u);
  EXPECT_EQ(ToText(sums->front().values.at(0)), "Болт");
  // The single movement has _type -1 and quantity 2, so its signed sum is -2.
  EXPECT_EQ(sums->front().sum, -2);
  EXPECT_TRUE(storage::DeleteMovements("Заказ", Value(int64_t{1})));
  EXPECT_TRUE(Select(R"(SELECT * FROM "Журнал_Остатки")").empty());
}

// The next number is one past the highest stored counter for this year's prefix: 0041 gives 0042.
// ПН-2000-0999 does not count because its prefix differs.
TEST_F(BalancesNumberingTest, NumbersFollowTheTemplate) {
  EXPECT_EQ(storage::GenerateNextNumber(Order()), "ПН-" + Year() + "-0001");
  MustSave("Заказ", {{"Номер", Value("ПН-" + Year() + "-0041")}});
  MustSave("Заказ", {{"Номер", Value("ПН-2000-0999")}});  // another year's counter
  EXPECT_EQ(storage::GenerateNextNumber(Order()), "ПН-" + Year() + "-0042");

  ObjectMetadata dated = Order();
  // A template with only a date token has no counter and yields the date itself.
  dated.NumberingTemplate = "{YYYYMMDD}";
  EXPECT_EQ(storage::GenerateNextNumber(dated), FormatDateTime(Now(), "%Y%m%d"));
  // The date tokens are replaced and {000} becomes the counter at three digits, while {00} is left
  // as written.
  dated.NumberingTemplate = "{YY}/{MM}/{DD}-{YYMM}-{YYMMDD}-{YYYYMM}-{000}-{00}";
  const DateTime now = Now();
  EXPECT_EQ(storage::GenerateNextNumber(dated),
            FormatDateTime(now, "%y/%m/%d-%y%m-%y%m%d-%Y%m-") + "001-{00}");
  dated.NumberingTemplate = "";
  EXPECT_EQ(storage::GenerateNextNumber(dated), "");
  // Without a numbering field the counter starts at 1.
  ObjectMetadata no_field = Order();
  no_field.NumberingField = "";
  EXPECT_EQ(storage::GenerateNextNumber(no_field), "ПН-" + Year() + "-0001");
}

// Zero padding is only a minimum width, so after 9999 comes 10000.
TEST_F(BalancesNumberingTest, CounterGoesOnPastItsZeros) {
  const std::string prefix = "ПН-" + Year() + "-";
  MustSave("Заказ", {{"Номер", Value(prefix + "9999")}});
  EXPECT_EQ(MustGet("Заказ", MustSave("Заказ", {})).at("Номер"), Value(prefix + "10000"));
  EXPECT_EQ(MustGet("Заказ", MustSave("Заказ", {})).at("Номер"), Value(prefix + "10001"));
  struct Case {
    std::string stored;
    int64_t next;
  } cases[] = {
      {"X-0041", 42}, {"X-12abc", 42}, {"X-abc", 42}, {"X-", 42}, {"Y-0500", 42}, {"X-0100", 101},
  };
  // Records pile up across cases, so each expected value is one past the highest counter stored so
  // far. It is 42 until X-0100 raises it to 101; tails that are not numbers, empty tails and
  // another prefix do not raise it.
  for (const auto& c : cases) {
    MustSave("Заказ", {{"Номер", Value(c.stored)}});
    EXPECT_EQ(storage::getNextSequence("Заказ", "Номер", "X-"), c.next) << c.stored;
  }
  // An empty field name, like an unknown object, starts the counter at 1.
  EXPECT_EQ(storage::getNextSequence("Заказ", "", "X-"), 1);
  EXPECT_EQ(storage::getNextSequence("НетТакого", "Номер", "X-"), 1);
  // LIKE wildcards in a prefix are plain characters here.
  EXPECT_EQ(storage::getNextSequence("Заказ", "Номер", "X%"), 1);
  EXPECT_EQ(storage::getNextSequence("Заказ", "Номер", "_-"), 1);
}

// Eight threads each save five orders without a number. All 40 saves must succeed and receive 0001
// through 0040 with no gaps or repeats.
TEST_F(BalancesNumberingTest, ConcurrentCreationsGetDistinctConsecutiveNumbers) {
  constexpr int kThreads = 8;
  constexpr int kEach = 5;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  testing::internal::CaptureStdout();
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i)
        if (!storage::Save("Заказ", {{"Сумма", Value(1.0)}})) ++failures;
    });
  }
  for (auto& thread : threads) thread.join();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(failures.load(), 0);
  std::vector<std::string> expected;
  for (int n = 1; n <= kThreads * kEach; ++n) expected.push_back(fmt::format("ПН-{}-{:04}", Year(), n));
  std::vector<std::string> numbers;
  // Sorting by text gives numeric order here because all numbers share one prefix and a four-digit
  // width.
  for (const auto& row : Select(R"(SELECT "Номер" FROM "Заказ" ORDER BY "Номер")")) numbers.push_back(ToText(Get(row, "Номер")));
  EXPECT_THAT(numbers, ElementsAreArray(expected));
}

}  // namespace
}  // namespace vorn::test
