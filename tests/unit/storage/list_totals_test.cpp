// Remembered list totals: exact after every kind of write, kept for the tables a write did
// not touch, moved by the rows written instead of counted again.
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <thread>

#include "storage/database.h"
#include "storage_fixture.h"

namespace vorn::test {
namespace {

// Every test starts with two collections: Товары holding five rows named Товар 1 to Товар 5, and
// an empty Склады.
class ListTotalsTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    Define({Object("Товары", object_type::kCollection, {Field("Наименование")}),
            Object("Склады", object_type::kCollection, {Field("Наименование")})});
    for (int i = 1; i <= 5; ++i) MustSave("Товары", {{"Наименование", Value("Товар " + std::to_string(i))}});
  }
  // Goes through ListAdvanced, so it returns the remembered total when there is one; -1 on failure
  // can never equal a count.
  int64_t Total(const std::string& object, const std::string& search = "") {
    auto listed = storage::ListAdvanced(object, search, 1, 20, "");
    EXPECT_TRUE(listed) << listed.error().message;
    return listed ? listed->total : -1;
  }
  // Counts with COUNT(*) directly, past any remembered total; the where text is pasted in as raw
  // SQL.
  int64_t Counted(const std::string& table, const std::string& where = "") {
    auto rows = Select("SELECT COUNT(*) AS n FROM \"" + table + "\" " + where);
    return rows.empty() ? -1 : storage::ConvertID(Get(rows.front(), "n"));
  }
  // A row written behind the storage's back: a total that does not show it was remembered.
  void InsertUnseen(const std::string& table) {
    // A separate sqlite3 handle, so the storage layer never learns of the write; the 5000 ms busy
    // timeout lets it wait out locks held by pooled connections.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);
    std::string sql = "INSERT INTO \"" + table + "\" (\"Наименование\") VALUES ('незамеченный')";
    EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
  }
};

// The cases run in order on the same table, so each starts from what the one before left: after
// "statement deleting all" the table stays empty until "cleared table" adds three rows. Each case
// first reads the totals so they are remembered, then writes, then compares them with fresh
// counts.
TEST_F(ListTotalsTest, EveryKindOfWriteLeavesExactTotals) {
  auto quiet = [](const std::function<void()>& write) {
    testing::internal::CaptureStdout();
    write();
    testing::internal::GetCapturedStdout();
  };
  struct Case {
    const char* name;
    std::function<void()> write;
  };
  const std::vector<Case> cases = {
      {"new record", [] { ASSERT_TRUE(storage::Save("Товары", {{"Наименование", Value("Новый")}})); }},
      {"changed record", [] { ASSERT_TRUE(storage::Save("Товары", {{"id", Value(int64_t{1})}, {"Наименование", Value("x1")}})); }},
      {"deleted record", [] { ASSERT_TRUE(storage::DeleteByID("Товары", Value(int64_t{2}))); }},
      {"statement deleting some", [] { ASSERT_TRUE(storage::Exec(R"(DELETE FROM "Товары" WHERE id > ?)", {Value(int64_t{3})})); }},
      {"statement deleting all", [] { ASSERT_TRUE(storage::QueryRaw(R"(DELETE FROM "Товары")")); }},
      {"cleared table",
       [] {
         for (const char* name : {"x6", "x7", "y"}) ASSERT_TRUE(storage::Save("Товары", {{"Наименование", Value(name)}}));
         ASSERT_TRUE(storage::ClearTable("Товары"));
       }},
      {"cleared table within a transaction rolled back",
       [] {
         // x8 is committed before the transaction, so once the rollback undoes the clearing, the
         // total must include it again.
         ASSERT_TRUE(storage::Save("Товары", {{"Наименование", Value("x8")}}));
         EXPECT_FALSE(storage::WithTransaction([]() -> Status {
           EXPECT_TRUE(storage::ClearTable("Товары"));
           return Fail("отмена");
         }));
       }},
      {"replace of an existing id",
       [] { ASSERT_TRUE(storage::QueryRaw(R"(INSERT OR REPLACE INTO "Товары" (id, "Наименование") VALUES (1, 'x'))")); }},
      {"several writes in one transaction, one failing",
       [] {
         // The failing save loses only its own savepoint: the transaction still commits x2 and the
         // Склады row, so the totals of both tables move.
         ASSERT_TRUE(storage::WithTransaction([] {
           EXPECT_TRUE(storage::Save("Товары", {{"Наименование", Value("x2")}}));
           // Fails inside after writing its main row: its savepoint is rolled back.
           EXPECT_FALSE(storage::Save("Товары", {{"Наименование", Value("x3")}, {"НетТакогоПоля", Value("?")}}));
           EXPECT_TRUE(storage::Save("Склады", {{"Наименование", Value("С")}}));
           return Ok();
         }));
       }},
      {"transaction rolled back",
       [] {
         EXPECT_FALSE(storage::WithTransaction([]() -> Status {
           EXPECT_TRUE(storage::Save("Товары", {{"Наименование", Value("x4")}}));
           return Fail("отмена");
         }));
       }},
      {"table dropped and made again",
       [] {
         // A total remembered for the dropped table must not carry over to the new one, which
         // holds one row.
         ASSERT_TRUE(storage::QueryRaw(R"(DROP TABLE "Товары")"));
         ASSERT_TRUE(storage::QueryRaw(R"(CREATE TABLE "Товары" (id INTEGER PRIMARY KEY, "Наименование" TEXT))"));
         ASSERT_TRUE(storage::QueryRaw(R"(INSERT INTO "Товары" ("Наименование") VALUES ('x5'))"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Remembered before the write: the whole table and a search.
    EXPECT_EQ(Total("Товары"), Counted("Товары"));
    // The count mirrors the search: names or ids whose text contains x, with the ASCII case
    // folding of LIKE.
    EXPECT_EQ(Total("Товары", "x"), Counted("Товары", R"(WHERE "Наименование" LIKE '%x%' OR id LIKE '%x%')"));
    quiet(c.write);
    EXPECT_EQ(Total("Товары"), Counted("Товары"));
    EXPECT_EQ(Total("Товары", "x"), Counted("Товары", R"(WHERE "Наименование" LIKE '%x%' OR id LIKE '%x%')"));
    // Only the transaction case writes to Склады; in every other case this checks that a write to
    // Товары leaves the Склады total right.
    EXPECT_EQ(Total("Склады"), Counted("Склады"));
  }
}

// Emptying a table may change rows elsewhere (a trigger written in the configuration's SQL,
// a foreign key with ON DELETE) or be run on a connection outside a transaction: every
// table's total stays exact.
struct EmptyingCase {
  const char* name;
  std::vector<const char*> setup;  // SQL run before the table is emptied
  bool own_connection = false;     // emptied on a pooled connection in autocommit mode
  // Lets gtest print a case by its name.
  friend void PrintTo(const EmptyingCase& c, std::ostream* out) { *out << c.name; }
};

class EmptyingTableTotalsTest : public ListTotalsTest, public testing::WithParamInterface<EmptyingCase> {};

// Both totals are remembered before the emptying, checked after it, and checked again after one
// more save, which must move an exact total rather than a stale one.
TEST_P(EmptyingTableTotalsTest, KeepsEveryTotalExact) {
  for (const char* sql : GetParam().setup) ASSERT_TRUE(storage::QueryRaw(sql)) << sql;
  EXPECT_EQ(Total("Товары"), Counted("Товары"));
  EXPECT_EQ(Total("Склады"), Counted("Склады"));
  if (GetParam().own_connection) {
    // The leased connection deletes in autocommit mode, outside any storage transaction.
    auto lease = storage::CurrentDatabase()->Acquire();
    ASSERT_TRUE(lease);
    ASSERT_TRUE((**lease).DeleteAllRows("Товары"));
  } else {
    ASSERT_TRUE(storage::ClearTable("Товары"));
  }
  EXPECT_EQ(Total("Товары"), Counted("Товары"));
  EXPECT_EQ(Total("Склады"), Counted("Склады"));
  MustSave("Товары", {{"Наименование", Value("после")}});
  EXPECT_EQ(Total("Товары"), Counted("Товары"));
  EXPECT_EQ(Total("Склады"), Counted("Склады"));
}

// With foreign keys on, the cascade removes С1 and С2, whose goods are deleted, and keeps С3 with
// its NULL reference; the trigger case inserts a Склады row for each deleted item. The last
// argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmptyingTableTotalsTest,
    testing::Values(
        EmptyingCase{"trigger",
                     {R"(CREATE TRIGGER "журнал" AFTER DELETE ON "Товары" BEGIN )"
                      R"(INSERT INTO "Склады" ("Наименование") VALUES (OLD."Наименование"); END)"}},
        EmptyingCase{"temporary_trigger",
                     {R"(CREATE TEMP TRIGGER "журнал" AFTER DELETE ON "Товары" BEGIN )"
                      R"(DELETE FROM "Склады" WHERE id = OLD.id; END)",
                      R"(INSERT INTO "Склады" ("Наименование") VALUES ('С1'), ('С2'), ('С3'))"}},
        EmptyingCase{"foreign_key",
                     {R"(DROP TABLE "Склады")",
                      R"(CREATE TABLE "Склады" (id INTEGER PRIMARY KEY, "Наименование" TEXT, )"
                      R"("Товар" INTEGER REFERENCES "Товары" (id) ON DELETE CASCADE))",
                      R"(INSERT INTO "Склады" ("Наименование", "Товар") VALUES ('С1', 1), ('С2', 2), ('С3', NULL))"}},
        EmptyingCase{"outside_a_transaction", {}, true}),
    [](const testing::TestParamInfo<EmptyingCase>& info) { return std::string(info.param.name); });

// The unseen sixth row stays uncounted: the remembered 5 survives it, and it also survives the
// write to Склады.
TEST_F(ListTotalsTest, AWriteMovesOnlyItsOwnTablesTotalWithoutCountingAgain) {
  EXPECT_EQ(Total("Товары"), 5);
  // All five names contain Товар, so the search total is also 5.
  EXPECT_EQ(Total("Товары", "Товар"), 5);
  InsertUnseen("Товары");
  EXPECT_EQ(Total("Товары"), 5);
  MustSave("Склады", {{"Наименование", Value("Склад")}});
  EXPECT_EQ(Total("Товары"), 5) << "a write to another table dropped the total";
  EXPECT_EQ(Total("Товары", "Товар"), 5);
  // Saving Товар 6 must give 6, the remembered 5 moved by one row; a recount would give 7 with the
  // unseen row. The later search recount also finds 6, because the unseen row's name lacks Товар.
  MustSave("Товары", {{"Наименование", Value("Товар 6")}});
  EXPECT_EQ(Total("Товары"), 6) << "the total was counted again instead of moved by the written row";
  // A search total cannot be moved by a row count: it is counted again.
  EXPECT_EQ(Total("Товары", "Товар"), 6);
}

// Three readers keep listing, with and without a search, while 300 saves run. Every third save is
// deleted again, and every fiftieth is followed by a five-save transaction: 5 + 300 − 100 + 6 × 5
// = 235 rows at the end. The final comparison fails if a reader stored a total it read before a
// later write.
TEST_F(ListTotalsTest, TotalsStayExactUnderConcurrentWritesAndReads) {
  std::atomic<bool> stop = false;
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r)
    readers.emplace_back([&] {
      while (!stop) {
        storage::ListAdvanced("Товары", "", 1, 20, "");
        storage::ListAdvanced("Товары", "1", 1, 20, "");
      }
    });
  testing::internal::CaptureStdout();
  for (int i = 0; i < 300; ++i) {
    auto saved = storage::Save("Товары", {{"Наименование", Value("Товар")}});
    EXPECT_TRUE(saved);
    // Stops before *saved would be read from a failed result.
    if (!saved) break;
    if (i % 3 == 0) {
      EXPECT_TRUE(storage::DeleteByID("Товары", Value(*saved)));
    }
    if (i % 50 == 0) {
      EXPECT_TRUE(storage::WithTransaction([] {
        for (int k = 0; k < 5; ++k) EXPECT_TRUE(storage::Save("Товары", {{"Наименование", Value("Пакет")}}));
        return Ok();
      }));
    }
  }
  testing::internal::GetCapturedStdout();
  // Set only after the writes, so the readers overlap all of them; the atomic makes the change
  // visible to their loops.
  stop = true;
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(Total("Товары"), Counted("Товары"));
  EXPECT_EQ(Total("Товары", "1"), Counted("Товары", R"(WHERE "Наименование" LIKE '%1%' OR id LIKE '%1%')"));
}

}  // namespace
}  // namespace vorn::test

namespace vorn::test {
namespace {

// A filtered total is remembered for its own condition, search and category only: the
// row conditions of two users, and two searches whose texts joined would read alike, never
// share one.
TEST_F(ListTotalsTest, FilteredTotalsBelongToTheirOwnConditionAndParameters) {
  // Searched by id alone: neither field is of a searched type.
  Define({Object("Заметки", object_type::kCollection,
                 {Field("Автор", data_type::kFile), Field("Категория", data_type::kFile)})});
  // This category holds '%' and the byte 0x1F, which the last search below also contains, so keys
  // built by plainly joining search and category could clash.
  MustSave("Заметки", {{"Автор", Value("anna")}, {"Категория", Value("b%\x1fz")}});
  for (int i = 0; i < 3; ++i) MustSave("Заметки", {{"Автор", Value("ivan")}, {"Категория", Value("z")}});
  // Passes a raw row condition and a category to ListAdvanced along with the search.
  auto total = [](const std::string& search, const std::string& category, const std::string& condition) {
    auto listed = storage::ListAdvanced("Заметки", search, 1, 20, category, {}, condition);
    EXPECT_TRUE(listed) << listed.error().message;
    return listed ? listed->total : -1;
  };
  // The second pass reads remembered totals, so any key shared by two calls would return the wrong
  // total there.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(total("", "", R"("Автор" IN ('anna'))"), 1);
    EXPECT_EQ(total("", "", R"("Автор" IN ('ivan'))"), 3);
    EXPECT_EQ(total("", "", ""), 4);
    EXPECT_EQ(total("1", "b%\x1fz", R"("Автор" <> '')"), 1);
    EXPECT_EQ(total("1%\x1f" "b", "z", R"("Автор" <> '')"), 0);
  }
  // The new anna row must move only the anna total, to 2, while ivan's stays 3 instead of being
  // moved to 4 by the same save.
  MustSave("Заметки", {{"Автор", Value("anna")}, {"Категория", Value("z")}});
  EXPECT_EQ(total("", "", R"("Автор" IN ('anna'))"), 2);
  EXPECT_EQ(total("", "", R"("Автор" IN ('ivan'))"), 3);
}

}  // namespace
}  // namespace vorn::test
