// Running totals of a register under balance control: the same balances as the movements
// give, after every way movements are written, changed and deleted.
#include <random>

#include "storage/balances.h"
#include "storage_fixture.h"

namespace vorn::test {
namespace {

ObjectMetadata Stock(bool controlled) {
  ObjectMetadata reg = Object("Остатки", object_type::kRegister,
                              {Dimension("Склад"), Dimension("Товар"), Resource("Количество"), Resource("Сумма"),
                               Field("Документ")});
  reg.ForbiddenNegative = controlled;
  return reg;
}

// A sale whose movements map the warehouse and the item into the register; the register's
// other dimensions are filled by every movement with its own date and document.
ObjectMetadata Sale() {
  ObjectMetadata sale = Object("Продажа", object_type::kDocument, {Field("Склад")});
  sale.Movements = {Movement("Остатки", "РАСХОД", {{"Склад", "Склад"}, {"Товар", "Товары.Товар"}, {"Количество", "Товары.Количество"}})};
  return sale;
}

int64_t SchemaVersion() {
  auto rows = storage::QueryRaw("PRAGMA schema_version");
  return rows && !rows->empty() ? storage::ConvertID(rows->front().begin()->second) : -1;
}

class RunningTotalsTest : public StorageTest {
 protected:
  void Sync(const ObjectMetadata& reg, std::vector<ObjectMetadata> others = {}) {
    GlobalRegistry().Clear();
    others.insert(others.begin(), reg);
    for (const auto& object : others) ASSERT_TRUE(GlobalRegistry().Register(object));
    testing::internal::CaptureStdout();
    auto synced = storage::SyncSchema(others);
    log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(synced) << synced.error().message;
  }
  std::string log;
  void Move(int type, const std::string& store, const std::string& item, double quantity) {
    MustSave("Остатки", {{"_type", Value(int64_t{type})},
                        {"Склад", Value(store)},
                        {"Товар", Value(item)},
                        {"Количество", Value(quantity)},
                        {"Сумма", Value(quantity * 10)}});
  }
  // Every combination's totals against the sums over the movements.
  void ExpectTotalsMatchMovements() {
    auto expected = Select(R"(SELECT COALESCE("Склад", '') AS s, COALESCE("Товар", '') AS t,
        TOTAL(_type * "Количество") AS q, TOTAL(_type * "Сумма") AS m FROM "Журнал_Остатки" GROUP BY 1, 2 ORDER BY 1, 2)");
    auto kept = Select(R"(SELECT "Склад" AS s, "Товар" AS t, "Количество" AS q, "Сумма" AS m
        FROM "Журнал_Остатки#итоги" WHERE "Количество" <> 0 OR "Сумма" <> 0 ORDER BY 1, 2)");
    std::vector<Record> nonzero;
    for (const auto& row : expected)
      if (Get(row, "q").AsReal() != 0 || Get(row, "m").AsReal() != 0) nonzero.push_back(row);
    ASSERT_EQ(kept.size(), nonzero.size());
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(ToText(Get(kept[i], "s")), ToText(Get(nonzero[i], "s")));
      EXPECT_EQ(ToText(Get(kept[i], "t")), ToText(Get(nonzero[i], "t")));
      EXPECT_DOUBLE_EQ(Get(kept[i], "q").AsReal(), Get(nonzero[i], "q").AsReal());
      EXPECT_DOUBLE_EQ(Get(kept[i], "m").AsReal(), Get(nonzero[i], "m").AsReal());
    }
  }
  double Balance(std::map<std::string, Value> dims, const std::string& resource = "Количество") {
    return storage::GetJournalBalance("Остатки", resource, dims);
  }
  double Summed(const std::string& where, const std::string& resource = "Количество") {
    auto rows = Select("SELECT TOTAL(_type * \"" + resource + "\") AS b FROM \"Журнал_Остатки\" " + where);
    return rows.empty() ? -1 : Get(rows.front(), "b").AsReal();
  }
};

TEST_F(RunningTotalsTest, TotalsFollowEveryWayMovementsChange) {
  Sync(Stock(true));
  std::mt19937 random(20);
  const char* stores[] = {"Основной", "Дальний", ""};
  const char* items[] = {"Стол", "Стул", "Шкаф", "Лампа"};
  for (int i = 0; i < 300; ++i)
    Move(random() % 3 == 0 ? -1 : 1, stores[random() % 3], items[random() % 4], 1 + random() % 7 + 0.25);
  ExpectTotalsMatchMovements();
  ASSERT_TRUE(storage::Exec(R"(DELETE FROM "Журнал_Остатки" WHERE id % 5 = 0)", {}));
  ExpectTotalsMatchMovements();
  ASSERT_TRUE(storage::Exec(R"(UPDATE "Журнал_Остатки" SET "Количество" = "Количество" * 2, "Товар" = 'Стол' WHERE id % 7 = 0)", {}));
  ExpectTotalsMatchMovements();
  ASSERT_TRUE(storage::Exec(R"(UPDATE "Журнал_Остатки" SET "_type" = -"_type", "Склад" = NULL WHERE id % 11 = 0)", {}));
  ExpectTotalsMatchMovements();
  // A transaction rolled back takes its totals with it.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(storage::WithTransaction([&]() -> Status {
    EXPECT_TRUE(storage::Save("Остатки", {{"_type", Value(int64_t{1})}, {"Склад", Value("Основной")},
                                         {"Товар", Value("Стол")}, {"Количество", Value(1000.0)}}));
    return Fail("отмена");
  }));
  testing::internal::GetCapturedStdout();
  ExpectTotalsMatchMovements();
  // Balances by any set of dimensions, and by each resource.
  for (const char* store : stores)
    for (const char* item : items) {
      SCOPED_TRACE(std::string(store) + "/" + item);
      std::string where = std::string("WHERE \"Товар\" = '") + item + "'";
      if (*store) where += std::string(" AND \"Склад\" = '") + store + "'";
      EXPECT_NEAR(Balance({{"Склад", Value(store)}, {"Товар", Value(item)}}), Summed(where), 1e-9);
      EXPECT_NEAR(Balance({{"Склад", Value(store)}, {"Товар", Value(item)}}, "Сумма"), Summed(where, "Сумма"), 1e-9);
    }
  EXPECT_NEAR(Balance({{"Склад", Value("Основной")}}), Summed(R"(WHERE "Склад" = 'Основной')"), 1e-9);
  ASSERT_TRUE(storage::QueryRaw(R"(DELETE FROM "Журнал_Остатки")"));
  ExpectTotalsMatchMovements();
  EXPECT_EQ(Balance({{"Товар", Value("Стол")}}), 0);
}

TEST_F(RunningTotalsTest, BalancesAreReadFromTheTotals) {
  Sync(Stock(true));
  Move(1, "Основной", "Стол", 10);
  Move(-1, "Основной", "Стол", 3);
  EXPECT_EQ(Balance({{"Склад", Value("Основной")}, {"Товар", Value("Стол")}}), 7);
  // Changed behind the triggers' back: only a balance read from the totals shows it.
  ASSERT_TRUE(storage::QueryRaw(R"(UPDATE "Журнал_Остатки#итоги" SET "Количество" = 1000)"));
  EXPECT_EQ(Balance({{"Склад", Value("Основной")}, {"Товар", Value("Стол")}}), 1000);
  // A dimension that is no dimension of the register: summed from the movements.
  EXPECT_EQ(Balance({{"Документ", Value("")}, {"Товар", Value("Стол")}}), 1000);
  EXPECT_EQ(Balance({{"parent_type", Value("нет")}, {"Товар", Value("Стол")}}), 0);
}

TEST_F(RunningTotalsTest, TotalsAreBuiltFromExistingMovementsAndDroppedWithTheControl) {
  Sync(Stock(false));
  Move(1, "Основной", "Стол", 10);
  Move(-1, "Основной", "Стол", 4);
  Move(1, "Дальний", "Стул", 2);
  EXPECT_TRUE(Select(R"(SELECT name FROM sqlite_master WHERE name LIKE '%#итоги%')").empty());
  Sync(Stock(true));  // control switched on: built from the history
  ExpectTotalsMatchMovements();
  EXPECT_EQ(Balance({{"Склад", Value("Основной")}, {"Товар", Value("Стол")}}), 6);
  Sync(Stock(false));  // and off: dropped, so a later switch on builds them afresh
  EXPECT_TRUE(Select(R"(SELECT name FROM sqlite_master WHERE name LIKE '%#итоги%')").empty());
  Move(1, "Основной", "Стол", 5);
  Sync(Stock(true));
  ExpectTotalsMatchMovements();
  EXPECT_EQ(Balance({{"Склад", Value("Основной")}, {"Товар", Value("Стол")}}), 11);
  // A new resource changes the shape: built again.
  ObjectMetadata wider = Stock(true);
  wider.Fields.push_back(Resource("Вес"));
  Sync(wider);
  ExpectTotalsMatchMovements();
  EXPECT_EQ(Balance({{"Товар", Value("Стол")}}), 11);
}

// Dimensions that every movement fills with its own date or document would give a total per
// movement: the totals are kept by the dimensions the documents' rules map.
TEST_F(RunningTotalsTest, TotalsAreKeptByTheDimensionsTheRulesMap) {
  ObjectMetadata reg = Object("Остатки", object_type::kRegister,
                              {Dimension("Склад"), Dimension("Товар"), Dimension("Дата", data_type::kDateTime),
                               Dimension("Документ"), Resource("Количество"), Resource("Сумма")});
  reg.ForbiddenNegative = true;
  Sync(reg, {Sale()});
  for (int i = 0; i < 50; ++i)
    MustSave("Остатки", {{"_type", Value(int64_t{1})}, {"Склад", Value("Основной")}, {"Товар", Value(i % 2 ? "Стол" : "Стул")},
                         {"Дата", Value("2026-12-15 10:00:00")}, {"Документ", Value("Приход " + std::to_string(i))},
                         {"Количество", Value(1.0)}, {"Сумма", Value(10.0)}});
  EXPECT_EQ(ColumnNames("Журнал_Остатки#итоги"), (std::vector<std::string>{"Склад", "Товар", "Количество", "Сумма"}));
  EXPECT_EQ(Select(R"(SELECT * FROM "Журнал_Остатки#итоги")").size(), 2u);
  EXPECT_EQ(Balance({{"Склад", Value("Основной")}, {"Товар", Value("Стол")}}), 25);
  EXPECT_EQ(storage::GetMovementBalance("Остатки", "Количество", {{"Склад", Value("Основной")}, {"Товар", Value("Стул")}}), 25);
  // A dimension the totals are not kept by is summed from the movements.
  EXPECT_EQ(Balance({{"Документ", Value("Приход 3")}, {"Товар", Value("Стол")}}), 1);
  EXPECT_EQ(storage::GetMovementBalance("Остатки", "Количество", {{"Документ", Value("")}, {"Товар", Value("Стол")}}), 0);
}

// Starting again with the same configuration changes nothing in the schema (no backup before
// a schema change at every start, no rebuilding); totals whose trigger went missing may have
// missed movements and are built again from them.
TEST_F(RunningTotalsTest, UnchangedTotalsAreLeftAloneAndIncompleteOnesRebuilt) {
  Sync(Stock(true));
  EXPECT_NE(log.find("Итоги регистра построены: Журнал_Остатки"), std::string::npos) << log;
  Move(1, "Основной", "Стол", 10);
  const int64_t version = SchemaVersion();
  Sync(Stock(true));
  EXPECT_EQ(SchemaVersion(), version);
  EXPECT_EQ(log.find("Итоги регистра построены"), std::string::npos) << log;

  ASSERT_TRUE(storage::QueryRaw(R"(DROP TRIGGER "Журнал_Остатки#итоги_insert")"));
  Move(1, "Основной", "Стол", 5);  // not seen by the totals
  Sync(Stock(true));
  EXPECT_NE(log.find("Итоги регистра построены: Журнал_Остатки"), std::string::npos) << log;
  ExpectTotalsMatchMovements();
  EXPECT_EQ(Balance({{"Склад", Value("Основной")}, {"Товар", Value("Стол")}}), 15);
  Move(-1, "Основной", "Стол", 4);
  ExpectTotalsMatchMovements();
}

// The exact balance posting checks and the balance control reads, with and without running
// totals: an empty value matches null and "" alike, a column the totals are not kept by is
// summed from the movements, and a query that cannot be run reads as 0 (or as an error).
TEST_F(RunningTotalsTest, ExactBalancesReadAlikeWithAndWithoutTotals) {
  struct Case {
    std::string reg, resource;
    std::map<std::string, Value> dims;
    double balance;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"Остатки", "Количество", {{"Склад", Value("Основной")}, {"Товар", Value("Стол")}}, 6, false},
      {"Остатки", "Сумма", {{"Склад", Value("Основной")}, {"Товар", Value("Стол")}}, 60, false},
      {"Остатки", "Количество", {{"Склад", Value("")}, {"Товар", Value("Стол")}}, 9, false},
      {"Остатки", "Количество", {{"Склад", Value()}, {"Товар", Value("Стол")}}, 9, false},
      {"Остатки", "Количество", {{"Склад", Value("Дальний")}, {"Товар", Value("O'Brien \"X\"")}}, 2.5, false},
      {"Остатки", "Количество", {{"Товар", Value("Стол")}}, 15, false},
      {"Остатки", "Количество", {}, 17.5, false},
      {"Остатки", "Количество", {{"Документ", Value("")}, {"Товар", Value("Стол")}}, 10, false},
      {"Остатки", "Количество", {{"Документ", Value("Д1")}, {"Товар", Value("Стол")}}, 5, false},
      {"Остатки", "Количество", {{"Склад", Value(int64_t{7})}}, 0, false},
      {"Остатки", "НетТакого", {{"Склад", Value("Основной")}}, 0, true},
      {"Остатки", "Количество", {{"НетТакого", Value("Основной")}}, 0, true},
      {"НетТакого", "Количество", {{"Склад", Value("Основной")}}, 0, true},
  };
  for (bool controlled : {true, false}) {
    Sync(Stock(controlled));
    ASSERT_TRUE(storage::QueryRaw(R"(DELETE FROM "Журнал_Остатки")"));
    Move(1, "Основной", "Стол", 10);
    Move(-1, "Основной", "Стол", 4);
    Move(1, "", "Стол", 4);
    MustSave("Остатки", {{"_type", Value(int64_t{1})}, {"Товар", Value("Стол")}, {"Количество", Value(5.0)},
                        {"Документ", Value("Д1")}});
    Move(1, "Дальний", "O'Brien \"X\"", 2.5);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.reg + "/" + c.resource + " " + ToText(Value(Record(c.dims.begin(), c.dims.end()))) +
                   (controlled ? " с итогами" : " без итогов"));
      auto read = storage::MovementBalance(c.reg, c.resource, c.dims);
      EXPECT_EQ(!read, c.fails);
      if (read) EXPECT_DOUBLE_EQ(*read, c.balance);
      EXPECT_DOUBLE_EQ(storage::GetMovementBalance(c.reg, c.resource, c.dims), c.balance);
    }
  }
}

}  // namespace
}  // namespace vorn::test
