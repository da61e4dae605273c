/*
 * Tests how storage::SyncSchema turns registered object metadata into SQLite tables and migrates
 * them. It covers exact columns and constraints on a first start, indexes, columns added on a
 * later start, and system columns added to older tables. It also covers case-only renames, unique
 * document numbers, and errors that name the object while the other objects still synchronise.
 * Each test starts from StorageTest's fresh database and empty registry, and SchemaTest registers
 * every Configuration object before the test body runs. Sync captures what SyncSchema prints, so a
 * test can compare the log lines as well as the schema read back through ColumnNames, ColumnTypes
 * and sqlite_master.
 */
#include "storage_fixture.h"

namespace vorn::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// A small configuration of every stored kind.
std::vector<ObjectMetadata> Configuration() {
  TablePartMetadata goods{"Товары", {Field("Товар", data_type::kRef, "Номенклатура"), Field("Количество", data_type::kNumber)}};
  ObjectMetadata receipt = Object("Приход", object_type::kDocument,
                                  {Field("Номер"), Field("Дата", data_type::kDateTime), Field("Проведен", data_type::kBool)},
                                  {goods});
  // For a register, dimensions, resources and plain fields all become columns in declaration
  // order, after the system columns timestamp, _type, parent_id and parent_type.
  ObjectMetadata stock = Object("Остатки", object_type::kRegister,
                                {Dimension("Товар"), Dimension("Склад"), Resource("Количество"), Field("Документ")});
  ObjectMetadata ledger = Object("Хозрасчетный", object_type::kAccJournal, {Resource("Сумма"), Field("Содержание")});
  ObjectMetadata chart = Object("План", object_type::kChartOfAccounts, {Field("41"), Field("60")});
  // Tests address objects by position, so this order matters: [0] collection, [1] document, [2]
  // register, [3] journal, [4] chart; the sync log also lists objects in this order.
  return {Object("Номенклатура", object_type::kCollection, {Field("Наименование"), Field("Цена", data_type::kNumber)}),
          receipt, stock, ledger, chart};
}

// Runs SyncSchema with stdout captured and returns the printed log. A failed sync is only a
// non-fatal failure, so the caller still gets the log; the streamed message is built only when the
// expectation fails, so error() is never read from a success.
std::string Sync(const std::vector<ObjectMetadata>& objects) {
  testing::internal::CaptureStdout();
  auto synced = storage::SyncSchema(objects);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(synced) << synced.error().message;
  return out;
}

class SchemaTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    for (const auto& object : Configuration()) ASSERT_TRUE(GlobalRegistry().Register(object));
  }
};

TEST_F(SchemaTest, FirstStartCreatesEveryTableWithExactColumns) {
  std::string out = Sync(Configuration());
  // A number field maps to REAL, and a field without a type to TEXT.
  EXPECT_THAT(ColumnTypes("Номенклатура"), ElementsAre("id INTEGER", "Наименование TEXT", "Цена REAL"));
  EXPECT_THAT(ColumnTypes("Приход"),
              ElementsAre("id INTEGER", "_posted INTEGER", "Номер TEXT", "Дата TEXT", "Проведен INTEGER"));
  EXPECT_THAT(ColumnTypes("Приход_Товары"), ElementsAre("id INTEGER", "parent_id INTEGER", "Товар TEXT", "Количество REAL"));
  EXPECT_THAT(ColumnTypes("Журнал_Остатки"),
              ElementsAre("id INTEGER", "timestamp DATETIME", "_type INTEGER", "parent_id INTEGER", "parent_type TEXT",
                          "Товар TEXT", "Склад TEXT", "Количество REAL", "Документ TEXT"));
  EXPECT_THAT(ColumnTypes("Журнал_Хозрасчетный"),
              ElementsAre("id INTEGER", "timestamp DATETIME", "_type INTEGER", "parent_id INTEGER", "parent_type TEXT",
                          "debit_acc TEXT", "credit_acc TEXT", "Сумма REAL", "Содержание TEXT"));
  EXPECT_THAT(ColumnTypes("План"), ElementsAre("id INTEGER", "41 TEXT", "60 TEXT"));

  // Registers and journals log under the "[Sync]" prefix and other kinds under "[Storage]", one
  // line per object in Configuration order.
  EXPECT_EQ(out,
            "[Storage] Таблица синхронизирована: Номенклатура\n"
            "[Storage] Таблица синхронизирована: Приход\n"
            "[Sync] Регистр синхронизирован: Журнал_Остатки\n"
            "[Sync] Регистр синхронизирован: Журнал_Хозрасчетный\n"
            "[Storage] Таблица синхронизирована: План\n");
  // The full definitions, constraints included.
  auto sql = Select("SELECT sql FROM sqlite_master WHERE name = 'Журнал_Остатки'");
  // sqlite_master keeps the statement as issued, so this pins the constraints: an AUTOINCREMENT
  // key, a timestamp defaulting to CURRENT_TIMESTAMP, and _type NOT NULL.
  EXPECT_EQ(ToText(Get(sql.at(0), "sql")),
            R"(CREATE TABLE "Журнал_Остатки" ("id" INTEGER PRIMARY KEY AUTOINCREMENT, "timestamp" DATETIME DEFAULT CURRENT_TIMESTAMP, )"
            R"("_type" INTEGER NOT NULL, "parent_id" INTEGER, "parent_type" TEXT, "Товар" TEXT, "Склад" TEXT, "Количество" REAL, "Документ" TEXT))");
}

TEST_F(SchemaTest, IndexesForTablePartsAndRegisters) {
  Sync(Configuration());
  // Sorted by name, the list shows "#order" on the collection and the document, and "#parent" on
  // both journal tables. The table part gets "#parent_id", and only the accumulation register gets
  // "#balance"; the chart gets none.
  auto indexes = Select("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' ORDER BY name");
  std::vector<std::string> names;
  for (const auto& row : indexes) names.push_back(ToText(Get(row, "name")));
  EXPECT_THAT(names, ElementsAre("Журнал_Остатки#balance", "Журнал_Остатки#parent", "Журнал_Хозрасчетный#parent",
                                 "Номенклатура#order", "Приход#order", "Приход_Товары#parent_id"));
  std::vector<std::string> balance;
  // seqno gives the key order of the balance index: dimensions in declaration order, then _type,
  // then the resource.
  for (const auto& row : Select(R"(SELECT name FROM pragma_index_info('Журнал_Остатки#balance') ORDER BY seqno)"))
    balance.push_back(ToText(Get(row, "name")));
  EXPECT_THAT(balance, ElementsAre("Товар", "Склад", "_type", "Количество"));

  // A new dimension rebuilds the balance index with it.
  auto widened = Configuration();
  // widened[2] is the register; its new dimension must enter the balance index on the next sync.
  widened[2].Fields.push_back(Dimension("Партия"));
  Sync(widened);
  balance.clear();
  for (const auto& row : Select(R"(SELECT name FROM pragma_index_info('Журнал_Остатки#balance') ORDER BY seqno)"))
    balance.push_back(ToText(Get(row, "name")));
  // The added dimension follows the existing ones and still precedes _type and the resource, so
  // the index was rebuilt rather than left as it was.
  EXPECT_THAT(balance, ElementsAre("Товар", "Склад", "Партия", "_type", "Количество"));
}

TEST_F(SchemaTest, UnchangedSecondStartAddsNothing) {
  Sync(Configuration());
  std::string out = Sync(Configuration());
  // A repeated sync of the same configuration prints no migration line but still reports each
  // table as synchronised.
  EXPECT_THAT(out, Not(HasSubstr("Миграция")));
  EXPECT_THAT(out, HasSubstr("[Storage] Таблица синхронизирована: Приход\n"));
}

TEST_F(SchemaTest, AddedFieldsWidenTablesOnTheNextStart) {
  Sync(Configuration());
  auto config = Configuration();
  // config[0] is the collection; the three new fields exercise the REAL, INTEGER and TEXT mappings
  // of kNumber, kBool and kFile.
  config[0].Fields.push_back(Field("Вес", data_type::kNumber));
  config[0].Fields.push_back(Field("Архив", data_type::kBool));
  config[0].Fields.push_back(Field("Фото", data_type::kFile));
  config[1].TableParts[0].Columns.push_back(Field("Брак", data_type::kBool));
  // config[3] is the journal, so its migration line carries the "[Sync]" prefix.
  config[3].Fields.push_back(Field("Дата", data_type::kDate));
  std::string out = Sync(config);
  EXPECT_THAT(out, HasSubstr("[Storage] Миграция: Добавлена колонка Вес в Номенклатура\n"));
  EXPECT_THAT(out, HasSubstr("[Storage] Миграция: Добавлена колонка Архив в Номенклатура\n"));
  EXPECT_THAT(out, HasSubstr("[Storage] Миграция: Добавлена колонка Брак в ТЧ Приход_Товары\n"));
  EXPECT_THAT(out, HasSubstr("[Sync] Миграция: Добавлена колонка Дата в Журнал_Хозрасчетный\n"));
  // New columns are appended after the existing ones in declaration order; nothing is reordered.
  EXPECT_THAT(ColumnTypes("Номенклатура"),
              ElementsAre("id INTEGER", "Наименование TEXT", "Цена REAL", "Вес REAL", "Архив INTEGER", "Фото TEXT"));
  EXPECT_THAT(ColumnTypes("Приход_Товары"),
              ElementsAre("id INTEGER", "parent_id INTEGER", "Товар TEXT", "Количество REAL", "Брак INTEGER"));
}

TEST_F(SchemaTest, OldTablesGainPostedAndTheSystemColumnsOfTheirKind) {
  // An older document table without _posted, holding one row, so the column has to be added to a
  // filled table.
  ASSERT_TRUE(storage::QueryRaw(R"(CREATE TABLE "Приход" ("id" INTEGER PRIMARY KEY AUTOINCREMENT, "Номер" TEXT))"));
  ASSERT_TRUE(storage::QueryRaw(R"(INSERT INTO "Приход" ("Номер") VALUES ('П-1'))"));
  // An older journal table with only _type among the system columns, so the other system columns
  // and both accounts are missing.
  ASSERT_TRUE(storage::QueryRaw(
      R"(CREATE TABLE "Журнал_Хозрасчетный" ("id" INTEGER PRIMARY KEY AUTOINCREMENT, "_type" INTEGER NOT NULL, "Сумма" REAL))"));
  std::string out = Sync(Configuration());
  EXPECT_THAT(out, HasSubstr("[Storage] Миграция: Добавлена колонка _posted в Приход\n"));
  // _posted is appended after the old columns and before the missing declared fields.
  EXPECT_THAT(ColumnNames("Приход"), ElementsAre("id", "Номер", "_posted", "Дата", "Проведен"));
  // The existing row reads 0 in the added _posted column.
  EXPECT_EQ(Get(Select(R"(SELECT "_posted" FROM "Приход")").at(0), "_posted"), Value(0));
  // A register turned into an accounting journal: every write needs the accounts.
  EXPECT_THAT(out, HasSubstr("[Sync] Миграция: Добавлена колонка credit_acc в Журнал_Хозрасчетный\n"));
  // Missing system columns are appended in their usual order (timestamp, parent_id, parent_type,
  // debit_acc, credit_acc), and only then the missing declared field.
  EXPECT_THAT(ColumnNames("Журнал_Хозрасчетный"), ElementsAre("id", "_type", "Сумма", "timestamp", "parent_id",
                                                             "parent_type", "debit_acc", "credit_acc", "Содержание"));
}

TEST_F(SchemaTest, ATableThatCannotServeItsKindStopsWithTheObjectNamed) {
  // A register table that lacks _type; this test inserts no rows into it, yet the sync still
  // refuses it.
  ASSERT_TRUE(storage::QueryRaw(R"(CREATE TABLE "Журнал_Остатки" ("id" INTEGER PRIMARY KEY AUTOINCREMENT, "Товар" TEXT))"));
  testing::internal::CaptureStdout();
  auto synced = storage::SyncSchema(Configuration());
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(synced);
  // The message names the object (Остатки), the table and the missing column, and SyncSchema
  // returns it as an error rather than only printing it.
  EXPECT_EQ(synced.error().message,
            "ошибка синхронизации Остатки: в таблице Журнал_Остатки нет системной колонки _type, а добавить её в "
            "заполненную таблицу нельзя; перенесите данные в новую таблицу или удалите Журнал_Остатки");
  EXPECT_THAT(out, HasSubstr("[Sync] ОШИБКА: ошибка синхронизации Остатки: "));
  EXPECT_THAT(out, HasSubstr("[Storage] Таблица синхронизирована: План\n"));  // the others still are
}

// Columns whose stored name differs only in letter case must be renamed in place, not added a
// second time.
TEST_F(SchemaTest, AFieldRenamedOnlyByLetterCaseKeepsItsColumnAndData) {
  Sync(Configuration());
  // A row written under the old spelling, to be read back after the rename.
  ASSERT_TRUE(storage::QueryRaw(R"(INSERT INTO "Номенклатура" ("Наименование", "Цена") VALUES ('Стол', 5))"));
  auto renamed = Configuration();
  renamed[0].Fields = {Field("НАИМЕНОВАНИЕ"), Field("цена", data_type::kNumber)};
  std::string out = Sync(renamed);
  // The case change is logged as a rename, not as an added column.
  EXPECT_THAT(out, HasSubstr("[Storage] Миграция: Колонка Наименование переименована в НАИМЕНОВАНИЕ в Номенклатура\n"));
  // No extra columns appear, and the renamed ones keep their positions.
  EXPECT_THAT(ColumnNames("Номенклатура"), ElementsAre("id", "НАИМЕНОВАНИЕ", "цена"));
  // SQLite matches these names with their case: a write under the new spelling now works.
  EXPECT_TRUE(storage::QueryRaw(R"(INSERT INTO "Номенклатура" ("НАИМЕНОВАНИЕ", "цена") VALUES ('Стул', 2))"));
  // The row written before the rename is found through the new names, so its data survived.
  EXPECT_EQ(ToText(Get(Select(R"(SELECT "НАИМЕНОВАНИЕ" FROM "Номенклатура" WHERE "цена" = 5)").at(0), "НАИМЕНОВАНИЕ")),
            "Стол");
}

TEST_F(SchemaTest, NumbersOfANumberedDocumentAreUniqueInTheDatabase) {
  auto config = Configuration();
  config[1].NumberingTemplate = "П-{0000}";
  config[1].NumberingField = "Номер";
  Sync(config);
  // Two empty strings and two NULLs are accepted together, so only non-empty numbers must be
  // unique.
  ASSERT_TRUE(storage::QueryRaw(R"(INSERT INTO "Приход" ("Номер") VALUES ('П-1'), (''), (''), (NULL), (NULL))"));
  // A second 'П-1' violates the index and the insert fails.
  EXPECT_FALSE(storage::QueryRaw(R"(INSERT INTO "Приход" ("Номер") VALUES ('П-1'))"));

  // An older database with repeated numbers is reported, naming them; nothing is changed.
  ASSERT_TRUE(storage::QueryRaw(R"(DROP INDEX "Приход#number")"));
  // With the index dropped, a duplicate number can be written, imitating an older database.
  ASSERT_TRUE(storage::QueryRaw(R"(INSERT INTO "Приход" ("Номер") VALUES ('П-1'))"));
  // The sync still succeeds (Sync would otherwise fail the test); the repeated value is printed in
  // an error line, and the index is not recreated over the duplicates.
  std::string out = Sync(config);
  EXPECT_THAT(out, HasSubstr("[Storage] ОШИБКА: номера документов Приход повторяются (П-1)"));
  // Both rows with the repeated number remain.
  EXPECT_EQ(Select(R"(SELECT * FROM "Приход" WHERE "Номер" = 'П-1')").size(), 2u);
}

TEST_F(SchemaTest, FieldsRepeatingSystemColumnsAreServedByThem) {
  // The journal declares its accounts (one in other letters); for an accumulation register
  // debit_acc is an ordinary field, parent_type is not.
  ObjectMetadata ledger = Object("Проводки", object_type::kAccJournal,
                                 {Dimension("Документ"), Dimension("debit_acc"), Dimension("CREDIT_ACC"), Resource("Сумма")});
  // For a register, the declared Parent_Type is served by the system column parent_type despite
  // the different case, while debit_acc becomes a plain TEXT column after the system ones.
  ObjectMetadata moves = Object("Движения", object_type::kRegister,
                                {Dimension("Parent_Type"), Dimension("debit_acc"), Resource("Количество")});
  for (const auto& object : {ledger, moves}) ASSERT_TRUE(GlobalRegistry().Register(object));
  const std::string synced =
      "[Sync] Регистр синхронизирован: Журнал_Проводки\n"
      "[Sync] Регистр синхронизирован: Журнал_Движения\n";
  // Both syncs must print exactly the same two lines; a field that matched a system column only by
  // case would otherwise show up as a migration on the second start.
  EXPECT_EQ(Sync({ledger, moves}), synced);
  EXPECT_EQ(Sync({ledger, moves}), synced);  // the second start adds nothing
  // debit_acc and CREDIT_ACC add no columns of their own, so the declared fields that remain are
  // Документ and Сумма, in that order.
  EXPECT_THAT(ColumnTypes("Журнал_Проводки"),
              ElementsAre("id INTEGER", "timestamp DATETIME", "_type INTEGER", "parent_id INTEGER", "parent_type TEXT",
                          "debit_acc TEXT", "credit_acc TEXT", "Документ TEXT", "Сумма REAL"));
  EXPECT_THAT(ColumnTypes("Журнал_Движения"),
              ElementsAre("id INTEGER", "timestamp DATETIME", "_type INTEGER", "parent_id INTEGER", "parent_type TEXT",
                          "debit_acc TEXT", "Количество REAL"));

  // A journal table from before the accounts were kept gains them once they are declared.
  ASSERT_TRUE(storage::QueryRaw(R"(DROP TABLE "Журнал_Проводки")"));
  ASSERT_TRUE(storage::QueryRaw(
      R"(CREATE TABLE "Журнал_Проводки" ("id" INTEGER PRIMARY KEY AUTOINCREMENT, "_type" INTEGER NOT NULL, "Сумма" REAL))"));
  // Only the journal is synced, so only its table is migrated here.
  std::string out = Sync({ledger});
  EXPECT_THAT(out, HasSubstr("[Sync] Миграция: Добавлена колонка debit_acc в Журнал_Проводки\n"));
  // The missing system columns are added once each, followed by the missing declared field
  // Документ; the declared account fields are not added a second time.
  EXPECT_THAT(ColumnNames("Журнал_Проводки"), ElementsAre("id", "_type", "Сумма", "timestamp", "parent_id", "parent_type",
                                                         "debit_acc", "credit_acc", "Документ"));
}

TEST_F(SchemaTest, ColumnCheckIgnoresLetterCase) {
  ASSERT_TRUE(storage::QueryRaw(R"(CREATE TABLE "Номенклатура" ("id" INTEGER PRIMARY KEY AUTOINCREMENT, "НАИМЕНОВАНИЕ" TEXT, "цена" REAL))"));
  // columnExists matches the stored name "НАИМЕНОВАНИЕ" for the query "Наименование", so it
  // ignores letter case.
  EXPECT_TRUE(storage::columnExists("Номенклатура", "Наименование"));
  EXPECT_FALSE(storage::columnExists("Номенклатура", "Вес"));
  // A missing table gives false, not an error.
  EXPECT_FALSE(storage::columnExists("НетТакой", "id"));
}

TEST_F(SchemaTest, AFailedCreateIsReportedAndTheOtherObjectsAreStillSynchronised) {
  auto config = Configuration();
  // Two fields with the same name cannot be created as one table; placing it second puts it
  // between Номенклатура and Приход in the sync order.
  ObjectMetadata broken = Object("Сломанный", object_type::kCollection, {Field("А"), Field("А")});
  config.insert(config.begin() + 1, broken);
  testing::internal::CaptureStdout();
  auto synced = storage::SyncSchema(config);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(synced);
  // Only the prefix is fixed, checked by rfind at position 0; the rest of the message is SQLite's
  // own text.
  EXPECT_EQ(synced.error().message.rfind("ошибка создания таблицы Сломанный: ", 0), 0u) << synced.error().message;
  EXPECT_THAT(out, HasSubstr("[Sync] ОШИБКА: ошибка создания таблицы Сломанный: "));
  // Objects both before and after the broken one were still created, so a failed create does not
  // stop the loop.
  EXPECT_FALSE(ColumnNames("Номенклатура").empty());
  EXPECT_FALSE(ColumnNames("Приход").empty());
}

TEST_F(SchemaTest, AColumnThatCannotBeAddedIsAnErrorNamingTheObject) {
  // A view in place of a table: CREATE TABLE IF NOT EXISTS passes, every ALTER fails.
  ASSERT_TRUE(storage::QueryRaw(R"(CREATE VIEW "Номенклатура" AS SELECT 1 AS id)"));
  testing::internal::CaptureStdout();
  auto synced = storage::SyncSchema(Configuration());
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(synced);
  // The error names the object and the first declared column, then appends SQLite's own message.
  EXPECT_EQ(synced.error().message,
            "ошибка синхронизации Номенклатура: колонку Наименование не удалось добавить в таблицу Номенклатура: "
            "Cannot add a column to a view");
  EXPECT_THAT(out, HasSubstr("[Storage] Ошибка при добавлении колонки Наименование в Номенклатура: Cannot add a column to a view\n"));
  // The later objects are still synchronised after this failure.
  EXPECT_THAT(out, HasSubstr("[Storage] Таблица синхронизирована: План\n"));
}

TEST_F(SchemaTest, TableNames) {
  // Registered registers and journals resolve to the "Журнал_" table; collections, table-part
  // tables and unregistered names come back unchanged.
  EXPECT_EQ(storage::ResolveTableName("Остатки"), "Журнал_Остатки");
  EXPECT_EQ(storage::ResolveTableName("Хозрасчетный"), "Журнал_Хозрасчетный");
  EXPECT_EQ(storage::ResolveTableName("Номенклатура"), "Номенклатура");
  EXPECT_EQ(storage::ResolveTableName("Приход_Товары"), "Приход_Товары");
  EXPECT_EQ(storage::ResolveTableName("НеЗарегистрирован"), "НеЗарегистрирован");
  EXPECT_EQ(storage::TablePartTableName("Приход", "Товары"), "Приход_Товары");
  // QuoteIdentifier doubles an embedded double quote and wraps the name in double quotes.
  EXPECT_EQ(storage::QuoteIdentifier(R"(a"b)"), R"("a""b")");
  // Only the number and boolean type names map to REAL and INTEGER; every other name, an unknown
  // one included, maps to TEXT.
  EXPECT_EQ(storage::mapDSLTypeToSQL("ЧИСЛО"), "REAL");
  EXPECT_EQ(storage::mapDSLTypeToSQL("БУЛЕВО"), "INTEGER");
  for (const char* type : {"СТРОКА", "ДАТА", "ДАТАВРЕМЯ", "ФАЙЛ", "ВЫБОР", "ЧТО-ТО"})
    EXPECT_EQ(storage::mapDSLTypeToSQL(type), "TEXT") << type;
}

TEST_F(SchemaTest, NamesWithQuotesAreQuotedNotInjected) {
  // The object and field names contain double quotes, and one field name is SQL text; the sync
  // must quote these names rather than run them.
  ObjectMetadata odd = Object(R"(Стр"анный)", object_type::kCollection, {Field(R"(По"ле)"), Field("x\"); DROP TABLE t; --")});
  ASSERT_TRUE(GlobalRegistry().Register(odd));
  Sync({odd});
  // The odd names become literal column names, and the SQL text inside one of them was never run
  // as a statement.
  EXPECT_THAT(ColumnNames(R"(Стр"анный)"), ElementsAre("id", R"(По"ле)", "x\"); DROP TABLE t; --"));
  // A save and a read through the same quoted names round-trip the value.
  int64_t id = MustSave(R"(Стр"анный)", {{R"(По"ле)", Value("значение")}});
  EXPECT_EQ(Get(MustGet(R"(Стр"анный)", id), R"(По"ле)"), Value("значение"));
}

}  // namespace
}  // namespace vorn::test
