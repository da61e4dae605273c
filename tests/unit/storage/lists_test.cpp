/*
 * Checks how the storage layer reads lists: paging with totals, the opening order read along an
 * index, case-folding search, the category filter, and trees built from a self-referencing parent
 * field, whole or one level at a time. It also covers the BuildTree and ConvertID rules, a query
 * page with its total from one run, and the guards on raw queries. The ListsTest fixture defines a
 * flat Клиенты catalogue with text, number, bool and file fields, and a Группы catalogue whose
 * Родитель refers to Группы. Rows are saved in order, so their ids follow the numbered comments.
 */
#include <sqlite3.h>

#include "storage/pages.h"
#include "storage_fixture.h"

namespace vorn::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Uses ConvertID, so ids read as text or real still compare as integers.
std::vector<int64_t> Ids(const std::vector<Record>& records) {
  std::vector<int64_t> ids;
  for (const auto& record : records) ids.push_back(storage::ConvertID(Get(record, "id")));
  return ids;
}

// Lists the ids of the nested records that a tree listing puts under _children.
std::vector<int64_t> ChildIds(const Record& record) {
  std::vector<int64_t> ids;
  for (const auto& child : Get(record, "_children").AsList()) ids.push_back(storage::ConvertID(Get(child.AsRecord(), "id")));
  return ids;
}

class ListsTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    Define({Object("Клиенты", object_type::kCollection,
                   {Field("Наименование"), Field("Категория"), Field("Сумма", data_type::kNumber),
                    Field("Активен", data_type::kBool), Field("Скан", data_type::kFile)}),
            Object("Группы", object_type::kCollection,
                   {Field("Наименование"), Field("Родитель", data_type::kRef, "Группы")})});
  }
  // On failure the error is reported and an empty result is returned, so the test goes on to its
  // other checks.
  storage::ListResult List(const std::string& object, const std::string& search, int64_t page, int64_t size,
                           const std::string& category = "") {
    auto listed = storage::ListAdvanced(object, search, page, size, category);
    EXPECT_TRUE(listed) << listed.error().message;
    return listed.value_or(storage::ListResult{});
  }
};

// Page 3 of 20 starts at offset 40, leaving ids 41 to 45; page 9 starts at 160, past the end, and
// still reports the total 45.
TEST_F(ListsTest, PagesInIdOrderWithTheTotal) {
  for (int i = 1; i <= 45; ++i) MustSave("Клиенты", {{"Наименование", Value("Клиент " + std::to_string(i))}});
  auto page3 = List("Клиенты", "", 3, 20);
  EXPECT_EQ(page3.total, 45);
  EXPECT_THAT(Ids(page3.records), ElementsAre(41, 42, 43, 44, 45));
  EXPECT_THAT(Ids(List("Клиенты", "", 1, 20).records).front(), 1);
  auto beyond = List("Клиенты", "", 9, 20);
  EXPECT_TRUE(beyond.records.empty());
  EXPECT_EQ(beyond.total, 45);
}

// Totals are remembered between calls; every kind of change must show.
// A list opens newest document first, catalogue by name; the first page is read along the
// index of that column instead of sorting the whole table.
TEST_F(ListsTest, OpeningOrderReadsAlongItsIndex) {
  // Record 2 has the latest date, 1 and 3 share one, and 4 has the earliest: newest first gives 2,
  // then the tie as 3 and 1, then 4. The names Вера, Анна and Борис sort as ids 2, 3, 1.
  Define({Object("Заказ", object_type::kDocument, {Field("Номер"), Field("Дата", data_type::kDateTime)})});
  for (const char* date : {"2025-03-02 10:00:00", "2025-03-05 09:00:00", "2025-03-02 10:00:00", "2025-01-01 00:00:00"})
    MustSave("Заказ", {{"Дата", Value(date)}});
  for (const char* name : {"Вера", "Анна", "Борис"}) MustSave("Клиенты", {{"Наименование", Value(name)}});

  struct Case {
    std::string object;
    std::vector<int64_t> ids;
  } cases[] = {{"Заказ", {2, 3, 1, 4}}, {"Клиенты", {2, 3, 1}}};
  for (const auto& c : cases) {
    const storage::ListOrder order = storage::OpeningOrder(*GlobalRegistry().Find(c.object));
    auto listed = storage::ListAdvanced(c.object, "", 1, 20, "", order);
    ASSERT_TRUE(listed) << c.object;
    EXPECT_THAT(Ids(listed->records), ElementsAreArray(c.ids)) << c.object;
    // SQLite's query plan names the index it uses and reports TEMP B-TREE when it sorts instead;
    // the index of the order column is expected to carry #order in its name.
    auto plan = storage::Query("EXPLAIN QUERY PLAN SELECT * FROM " + storage::QuoteIdentifier(c.object) + " ORDER BY " +
                               storage::OrderClause(c.object, order) + " LIMIT 20",
                               {});
    ASSERT_TRUE(plan);
    std::string details;
    for (const auto& row : *plan) details += ToText(Get(row, "detail")) + "\n";
    EXPECT_THAT(details, HasSubstr("#order")) << c.object;
    EXPECT_THAT(details, ::testing::Not(HasSubstr("TEMP B-TREE"))) << c.object;
  }
  // Группы is a catalogue too, so it opens by name.
  EXPECT_EQ(storage::OpeningOrder(*GlobalRegistry().Find("Группы")).column, "Наименование");
}

TEST_F(ListsTest, TotalsFollowEveryChange) {
  // The second call reads the remembered total; an insert through QueryRaw instead of Save must
  // still raise it to 5.
  auto total = [&] { return List("Клиенты", "", 1, 20).total; };
  for (int i = 0; i < 3; ++i) MustSave("Клиенты", {{"Наименование", Value("К")}});
  EXPECT_EQ(total(), 3);
  EXPECT_EQ(total(), 3);
  MustSave("Клиенты", {{"Наименование", Value("К")}});
  EXPECT_EQ(total(), 4);
  ASSERT_TRUE(storage::QueryRaw(R"(INSERT INTO "Клиенты" ("Наименование") VALUES ('внешний'))"));
  EXPECT_EQ(total(), 5);
  // Uncommitted rows of the own transaction count inside it, and not after its rollback.
  testing::internal::CaptureStdout();
  auto rolled_back = storage::WithTransaction([&]() -> Status {
    EXPECT_TRUE(storage::Save("Клиенты", {{"Наименование", Value("К")}}));
    EXPECT_EQ(total(), 6);
    return Fail("отмена");
  });
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(rolled_back);
  EXPECT_EQ(total(), 5);
  EXPECT_EQ(List("Клиенты", "внеш", 1, 20).total, 1);
  // A delete through Exec must drop the search total from 1 to 0.
  ASSERT_TRUE(storage::Exec(R"(DELETE FROM "Клиенты" WHERE "Наименование" = ?)", {Value("внешний")}));
  EXPECT_EQ(List("Клиенты", "внеш", 1, 20).total, 0);
}

TEST_F(ListsTest, SearchFoldsCaseOverIdAndTextLikeFields) {
  MustSave("Клиенты", {{"Наименование", Value("ИВАНОВ")}});                                // 1
  MustSave("Клиенты", {{"Наименование", Value("Петров")}, {"Сумма", Value(1234.5)}});      // 2
  MustSave("Клиенты", {{"Наименование", Value("Сидоров")}, {"Скан", Value("иван.pdf")}});  // 3: file only
  MustSave("Клиенты", {{"Наименование", Value("Ёлкин")}, {"Категория", Value("VIP")}});    // 4
  // Record 3 matches "иван" only through its file field, which is not searched, so only 1 is
  // found; "12" finds id 12 and the sum 1234.5 of record 2.
  for (int i = 5; i <= 12; ++i) MustSave("Клиенты", {{"Наименование", Value("X")}});
  struct Case {
    std::string search;
    std::vector<int64_t> ids;
  } cases[] = {
      {"иван", {1}},
      {"ИвАн", {1}},
      {"34.5", {2}},     // a number matched in its text form
      {"12", {2, 12}},   // the id 12 and the sum 1234.5
      {"ёлк", {4}},
      {"vip", {4}},      // the text field "Категория" is searched too
      {"нет такого", {}},
  };
  // The total must equal the number of rows found, because every case fits on one page of 20.
  for (const auto& c : cases) {
    auto found = List("Клиенты", c.search, 1, 20);
    EXPECT_THAT(Ids(found.records), ElementsAreArray(c.ids)) << c.search;
    EXPECT_EQ(found.total, static_cast<int64_t>(c.ids.size())) << c.search;
  }
}

TEST_F(ListsTest, CategoryFiltersAndCombinesWithSearch) {
  MustSave("Клиенты", {{"Наименование", Value("Альфа")}, {"Категория", Value("Опт")}});
  MustSave("Клиенты", {{"Наименование", Value("Бета")}, {"Категория", Value("ОПТ")}});
  MustSave("Клиенты", {{"Наименование", Value("Альфа-2")}, {"Категория", Value("Розница")}});
  // Category matches fold case, so опт takes both Опт and ОПТ; with the search альфа, Альфа-2 is
  // left out because it is Розница.
  EXPECT_THAT(Ids(List("Клиенты", "", 1, 20, "опт").records), ElementsAre(1, 2));
  EXPECT_THAT(Ids(List("Клиенты", "альфа", 1, 20, "опт").records), ElementsAre(1));
  // An object without the column fails with the driver's message.
  auto failed = storage::ListAdvanced("Группы", "", 1, 20, "опт");
  ASSERT_FALSE(failed);
  EXPECT_THAT(failed.error().message, HasSubstr("Категория"));
}

TEST_F(ListsTest, HierarchyIsATreeWithRootTotals) {
  MustSave("Группы", {{"Наименование", Value("Корень 1")}});                            // 1
  MustSave("Группы", {{"Наименование", Value("Корень 2")}, {"Родитель", Value("0")}});  // 2
  MustSave("Группы", {{"Наименование", Value("Дочь 1.1")}, {"Родитель", Value(1)}});    // 3 (stored as the name)
  MustSave("Группы", {{"Наименование", Value("Внучка")}, {"Родитель", Value("Дочь 1.1")}});  // 4
  MustSave("Группы", {{"Наименование", Value("Дочь 1.2")}, {"Родитель", Value("Корень 1")}});  // 5
  MustSave("Группы", {{"Наименование", Value("Корень 3")}, {"Родитель", Value("")}});   // 6

  // Roots are records with no parent, "0" or an empty parent: 1, 2 and 6. The total counts roots
  // only, and pages of 2 split them as 1, 2 and then 6, with children hung below them whatever the
  // page: 3 and 5 under 1, 4 under 3.
  auto tree = List("Группы", "", 1, 2);
  EXPECT_EQ(tree.total, 3);
  ASSERT_THAT(Ids(tree.records), ElementsAre(1, 2));
  EXPECT_THAT(ChildIds(tree.records[0]), ElementsAre(3, 5));
  EXPECT_THAT(ChildIds(Get(tree.records[0], "_children").AsList()[0].AsRecord()), ElementsAre(4));
  EXPECT_TRUE(ChildIds(tree.records[1]).empty());

  auto second = List("Группы", "", 2, 2);
  EXPECT_THAT(Ids(second.records), ElementsAre(6));
  // Page 5 of size 2 starts past the three roots, yet the total still reads 3.
  auto beyond = List("Группы", "", 5, 2);
  EXPECT_TRUE(beyond.records.empty());
  EXPECT_EQ(beyond.total, 3);

  // With a search the same object is flat; the parent reference is searched as well.
  auto flat = List("Группы", "дочь", 1, 20);
  // Record 4 is found by its parent's text Дочь 1.1, not by its own name.
  EXPECT_THAT(Ids(flat.records), ElementsAre(3, 4, 5));
  EXPECT_FALSE(flat.records[0].count("_children"));
}

// A level of the same tree at a time: the parent field holds a name, or an id typed as
// text; one that names no record, or the record itself, makes a top-level record.
TEST_F(ListsTest, TreeLevelsAPageAtATime) {
  MustSave("Группы", {{"Наименование", Value("Корень 1")}});                                    // 1
  MustSave("Группы", {{"Наименование", Value("Корень 2")}, {"Родитель", Value("0")}});          // 2
  MustSave("Группы", {{"Наименование", Value("Дочь 1.1")}, {"Родитель", Value(1)}});            // 3 (stored as the name)
  MustSave("Группы", {{"Наименование", Value("Внучка")}, {"Родитель", Value("Дочь 1.1")}});     // 4
  MustSave("Группы", {{"Наименование", Value("Дочь 1.2")}, {"Родитель", Value("Корень 1")}});   // 5
  MustSave("Группы", {{"Наименование", Value("Сирота")}, {"Родитель", Value("Никто")}});        // 6
  MustSave("Группы", {{"Наименование", Value("Сама")}, {"Родитель", Value("Сама")}});           // 7
  // Record 6 first names nobody; this sets its parent to the text '2', which must resolve to id 2.
  ASSERT_TRUE(storage::Exec(R"(UPDATE "Группы" SET "Родитель" = '2' WHERE id = 6)", {}));     // an id as text
  auto level = [](int64_t parent, int64_t page, int64_t size) {
    auto listed = storage::ListTreeLevel("Группы", parent, page, size);
    EXPECT_TRUE(listed) << listed.error().message;
    std::vector<std::string> shown;
    for (const Record& record : listed->records)
      shown.push_back(ToText(Get(record, "id")) + (storage::ConvertID(Get(record, "_has_children")) ? "+" : ""));
    return std::make_pair(shown, listed->total);
  };
  using Level = std::pair<std::vector<std::string>, int64_t>;
  // Record 7 names itself, so it is a root with no children; 6 now sits under 2, which gives 2 its
  // +.
  EXPECT_EQ(level(0, 1, 20), Level({"1+", "2+", "7"}, 3));
  // Page 2 of size 2 holds only the third root, with the level total 3.
  EXPECT_EQ(level(0, 2, 2), Level({"7"}, 3));
  EXPECT_EQ(level(1, 1, 20), Level({"3+", "5"}, 2));
  EXPECT_EQ(level(3, 1, 20), Level({"4"}, 1));
  EXPECT_EQ(level(2, 1, 20), Level({"6"}, 1));
  // A leaf and an unknown parent both give an empty level with total 0.
  EXPECT_EQ(level(4, 1, 20), Level({}, 0));
  EXPECT_EQ(level(99, 1, 20), Level({}, 0));
  // A flat object is listed as ListAdvanced lists it.
  MustSave("Клиенты", {{"Наименование", Value("Иван")}});
  // Клиенты has no parent field, so the level lists the whole flat object.
  auto flat = storage::ListTreeLevel("Клиенты", 0, 1, 20);
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->total, 1);
}

TEST_F(ListsTest, BuildTreeCases) {
  // Builds a record with its parent under P and an optional name.
  auto node = [](int64_t id, Value parent, std::string name = "") {
    Record record{{"id", Value(id)}, {"P", std::move(parent)}};
    if (!name.empty()) record["Наименование"] = Value(name);
    return record;
  };
  struct Case {
    std::string title;
    std::vector<Record> records;
    std::vector<int64_t> roots;
  } cases[] = {
      {"absent, null, empty and \"0\" parents are roots",
       {Record{{"id", Value(1)}}, node(2, Value()), node(3, Value("")), node(4, Value("0"))},
       {1, 2, 3, 4}},
      {"parent names itself or nobody", {node(1, Value("1")), node(2, Value("Никто"), "Я"), node(3, Value("Я"), "Я")}, {1, 2, 3}},
      {"a cycle is reachable from no root", {node(1, Value()), node(2, Value(3)), node(3, Value(2))}, {1}},
      {"names win over ids", {node(1, Value(), "2"), node(2, Value()), node(3, Value("2"))}, {1, 2}},
  };
  for (const auto& c : cases) {
    // Only the roots are returned; the other records hang below them.
    auto roots = storage::BuildTree(c.records, "P");
    EXPECT_THAT(Ids(roots), ElementsAreArray(c.roots)) << c.title;
  }
  // Record 3's parent "2" matches the name of record 1 before the id of record 2, so record 3
  // hangs under 1.
  auto named = storage::BuildTree(cases[3].records, "P");
  EXPECT_THAT(ChildIds(named[0]), ElementsAre(3));  // "2" is the name of record 1
  // Records 2 and 3 point at each other, so neither is a root and neither appears under root 1.
  auto cyclic = storage::BuildTree(cases[2].records, "P");
  EXPECT_TRUE(ChildIds(cyclic[0]).empty());
  // "Номер" names a record when "Наименование" is empty.
  auto numbered = storage::BuildTree({Record{{"id", Value(1)}, {"Номер", Value("Н-1")}, {"Наименование", Value("")}},
                                      node(2, Value("Н-1"))},
                                     "P");
  EXPECT_THAT(ChildIds(numbered.at(0)), ElementsAre(2));
}

// Text must be all digits with an optional sign, or the result is 0, and it is also 0 on overflow.
// A real is cut toward zero, a too-large real saturates at INT64_MAX, and true gives 0.
TEST_F(ListsTest, ConvertID) {
  struct Case {
    Value value;
    int64_t id;
  } cases[] = {
      {Value(), 0},        {Value(7), 7},          {Value(12.9), 12},     {Value(-12.9), -12},
      {Value("12"), 12},   {Value("12a"), 0},      {Value(" 12"), 0},     {Value("+5"), 5},
      {Value("-5"), -5},   {Value(true), 0},       {Value(""), 0},        {Value("99999999999999999999"), 0},
      {Value(1e30), INT64_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(storage::ConvertID(c.value), c.id) << ToText(c.value);
}

// A page of a query with the count of all its rows from one run: the same rows, order and
// values as the query paged alone, and the same count; what cannot be read so is left to
// the caller.
TEST_F(ListsTest, QueryPageWithTotalMatchesThePagedQueryAndItsCount) {
  // Order dates rotate through three days by i % 3, so dates repeat and the DESC order needs id to
  // break ties; client names alternate К1, К0, К1, К0, К1 for the GROUP BY case.
  Define({Object("Заказ", object_type::kDocument, {Field("Номер"), Field("Дата", data_type::kDateTime)})});
  for (int i = 1; i <= 7; ++i)
    MustSave("Заказ", {{"Номер", Value("З-" + std::to_string(i))},
                       {"Дата", Value("2025-03-0" + std::to_string(1 + i % 3) + " 10:00:00")}});
  for (int i = 1; i <= 5; ++i) MustSave("Клиенты", {{"Наименование", Value("К" + std::to_string(i % 2))}});

  struct Case {
    std::string sql;
    int64_t limit, offset;
  } cases[] = {
      {R"(SELECT "Номер", "Дата" FROM "Заказ" ORDER BY "Дата" DESC, id ASC)", 3, 0},
      {R"(SELECT "Номер", "Дата" FROM "Заказ" ORDER BY "Дата" DESC, id ASC)", 3, 6},
      {R"(SELECT "Дата" AS d, COUNT(*) AS n FROM "Заказ" GROUP BY "Дата" ORDER BY n DESC, d)", 2, 0},
      {R"(SELECT * FROM "Заказ" WHERE "Номер" = 'нет')", 50, 0},
      {R"(SELECT "Наименование", SUM(id) FROM "Клиенты" GROUP BY 1)", 50, 0},
  };
  // Each page must equal the query run alone with LIMIT and OFFSET, and each total must equal the
  // row count of the full run; offset 6 of 7 rows leaves one row, and the query that matches
  // nothing gives no rows and total 0.
  for (const auto& c : cases) {
    auto page = storage::QueryPageWithTotal(c.sql, c.limit, c.offset);
    ASSERT_TRUE(page) << c.sql;
    auto alone = storage::QueryRaw(c.sql + " LIMIT " + std::to_string(c.limit) + " OFFSET " + std::to_string(c.offset));
    auto all = storage::QueryRaw(c.sql);
    ASSERT_TRUE(alone && all);
    EXPECT_EQ(page->records, *alone) << c.sql;
    EXPECT_EQ(page->total, static_cast<int64_t>(all->size())) << c.sql;
  }
  // A column declared DATETIME reads as a date-time through the window as well.
  Define({Object("Движения", object_type::kRegister, {Dimension("Товар"), Resource("Количество")})});
  MustSave("Движения", {{"_type", Value(1)}, {"Товар", Value("Болт")}, {"Количество", Value(1)}});
  // The register's journal table is read through the same windowed query, and its timestamp must
  // keep the date-time type.
  auto dated = storage::QueryPageWithTotal(R"(SELECT "timestamp" FROM "Журнал_Движения")", 1, 0);
  ASSERT_TRUE(dated && dated->records.size() == 1);
  EXPECT_TRUE(Get(dated->records[0], "timestamp").IsDateTime());

  // Each of these is refused: duplicate column names, writing or transaction statements, an
  // unknown table, a column already named #всего, and a trailing comment.
  for (const std::string sql : {
           R"(SELECT a."Номер", b."Номер" FROM "Заказ" a JOIN "Заказ" b ON a.id = b.id)",  // the second would be renamed
           R"(UPDATE "Клиенты" SET "Категория" = 'x')",
           "BEGIN",
           R"(SELECT * FROM "НетТакой")",
           R"(SELECT 1 AS "#всего")",
           R"(SELECT * FROM "Заказ" -- a comment)",
       })
    EXPECT_FALSE(storage::QueryPageWithTotal(sql, 10, 0)) << sql;
  // An offset past the last row is refused, although the query that matched nothing succeeded
  // above at offset 0.
  EXPECT_FALSE(storage::QueryPageWithTotal(R"(SELECT * FROM "Заказ")", 10, 100));  // beyond the end
  EXPECT_EQ(storage::ListAdvanced("Клиенты", "", 1, 20, "")->records.size(), 5u);  // nothing was written
  // The refused UPDATE left every Категория NULL, so none of the five rows was written.
  EXPECT_EQ(ToText(Get(storage::QueryRaw(R"(SELECT COUNT(*) AS n FROM "Клиенты" WHERE "Категория" IS NULL)")->front(), "n")),
            "5");
}

TEST_F(ListsTest, FlatListsAndRawQueries) {
  MustSave("Клиенты", {{"Наименование", Value("А")}, {"Активен", Value(false)}});
  MustSave("Клиенты", {{"Наименование", Value("Б")}});
  auto all = storage::ListFlat("Клиенты");
  ASSERT_TRUE(all);
  EXPECT_THAT(Ids(*all), ElementsAre(1, 2));
  // A false bool reads back as 0, and a missing one reads as empty text, as NULL does.
  EXPECT_EQ(Get((*all)[0], "Активен"), Value(0));
  EXPECT_EQ(Get((*all)[1], "Активен"), Value(""));  // NULL
  EXPECT_FALSE(storage::ListFlat("НетТакой"));

  auto raw = storage::QueryRaw(R"(SELECT "Наименование" AS n, 1.5 AS r, NULL AS z FROM "Клиенты" ORDER BY id)");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->size(), 2u);
  // QueryRaw also turns NULL into empty text.
  EXPECT_EQ((*raw)[0], (Record{{"n", Value("А")}, {"r", Value(1.5)}, {"z", Value("")}}));

  // The quote-laden text is bound as one value, compared literally, and matches no row.
  auto bound = storage::Query(R"(SELECT id FROM "Клиенты" WHERE "Наименование" = ?)", {Value("Б' OR '1'='1")});
  ASSERT_TRUE(bound);
  EXPECT_TRUE(bound->empty());

  struct Refused {
    std::string sql;
    std::string message;
  } refused[] = {
      {"SELECT 1; DROP TABLE \"Клиенты\"", "допускается только один SQL-запрос"},
      {"BEGIN", "управление транзакциями в запросе не допускается"},
      {"  commit", "управление транзакциями в запросе не допускается"},
      {"", "пустой SQL-запрос"},
  };
  // Each refusal comes back as an error with a fixed message; transaction control is caught in any
  // letter case and after leading spaces.
  for (const auto& r : refused) {
    auto result = storage::QueryRaw(r.sql);
    ASSERT_FALSE(result) << r.sql;
    EXPECT_EQ(result.error().message, r.message);
  }
  // A trailing comment after the single statement is allowed.
  EXPECT_TRUE(storage::QueryRaw("SELECT 1; -- a comment"));
  // Both rows remain, so the DROP in the refused text never ran.
  EXPECT_THAT(Ids(*storage::ListFlat("Клиенты")), ElementsAre(1, 2));

  // Writing statements run too, and report what they changed through Exec.
  EXPECT_TRUE(storage::QueryRaw(R"(UPDATE "Клиенты" SET "Категория" = 'x')"));
  auto changed = storage::Exec(R"(DELETE FROM "Клиенты" WHERE id = ?)", {Value(1)});
  ASSERT_TRUE(changed);
  // Exec returns the number of rows changed: one, for id 1.
  EXPECT_EQ(*changed, 1);
}

}  // namespace
}  // namespace vorn::test
