/*
 * Tests for the record layer of storage: saving, reading by id, document state, deleting, clearing
 * tables and resolving names to ids. The fixture first defines a schema with three collections, a
 * numbered document with a table part, and a register. Each test then writes through MustSave or
 * storage::Save. It compares what the raw table holds, read with Select, against what MustGet or
 * storage::GetByID returns. Several tests capture stdout so they can check the log lines that Save
 * prints.
 */
#include "core/datetime.h"
#include "storage_fixture.h"

namespace vorn::test {
namespace {

using ::testing::HasSubstr;

// Gives every test the same schema. Накладная refers to the three collections by name, and Склады
// has no Наименование or Номер field, so references to it are stored by id.
class RecordsTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    // Invoice header fields cover each kind the storage converts (text, date-time, references,
    // number, flag, date-only), and the table part Товары repeats a reference, a number and a flag
    // so row conversion is tested as well.
    ObjectMetadata invoice = Object("Накладная", object_type::kDocument,
                                    {Field("Номер"), Field("Дата", data_type::kDateTime),
                                     Field("Контрагент", data_type::kRef, "Контрагенты"),
                                     Field("Склад", data_type::kRef, "Склады"), Field("Сумма", data_type::kNumber),
                                     Field("Оплачено", data_type::kBool), Field("СрокОплаты", data_type::kDate)},
                                    {{"Товары", {Field("Товар", data_type::kRef, "Номенклатура"), Field("Количество", data_type::kNumber),
                                                 Field("Возврат", data_type::kBool)}}});
    // As NumberingFillsOnlyAnEmptyNumber checks, {YYYY} becomes the current year and {0000} a
    // four-digit counter, so the first numbered save yields "ПН-<year>-0001".
    invoice.NumberingTemplate = "ПН-{YYYY}-{0000}";
    invoice.NumberingField = "Номер";
    Define({Object("Контрагенты", object_type::kCollection, {Field("Наименование"), Field("ИНН")}),
            Object("Склады", object_type::kCollection, {Field("Код")}),
            Object("Номенклатура", object_type::kCollection, {Field("Наименование")}), invoice,
            Object("Остатки", object_type::kRegister, {Dimension("Товар"), Resource("Количество")})});
  }

  // Table parts are passed to Save as a record-list value, and this wraps plain rows that way.
  static Value Rows(std::vector<Record> rows) { return Value::RecordList(std::move(rows)); }
  // Counts rows straight from SQL, for tables such as Накладная_Товары that are never read back as
  // records of their own.
  int64_t CountRows(const std::string& table) {
    return Get(Select("SELECT COUNT(*) AS n FROM \"" + table + "\"").at(0), "n").AsInt();
  }
};

// A reference column holds the target's name as text, and reading converts it back to the id, or
// to 0 when no record has that name.
TEST_F(RecordsTest, ReferencesAreStoredByNameAndReadBackAsIds) {
  int64_t client = MustSave("Контрагенты", {{"Наименование", Value("ООО Ромашка")}});
  int64_t store = MustSave("Склады", {{"Код", Value("С1")}});
  // given is what Save receives, stored is the raw column text, and read_back is the value MustGet
  // returns.
  struct Case {
    Value given;
    std::string stored;
    Value read_back;
  } cases[] = {
      {Value(std::to_string(client)), "ООО Ромашка", Value(client)},  // the id as text
      {Value(client), "ООО Ромашка", Value(client)},                   // the id as integer
      {Value("ООО Ромашка"), "ООО Ромашка", Value(client)},            // already a name
      {Value("999"), "999", Value(0)},                                 // no such record: the id text
      {Value("Неизвестный"), "Неизвестный", Value(0)},                 // a name nobody has
  };
  for (const auto& c : cases) {
    // Номер is always given here, so numbering does not fill it and every case gets its own new
    // invoice.
    int64_t id = MustSave("Накладная", {{"Номер", Value("1")}, {"Контрагент", c.given}});
    // Raw SQL skips the reading conversion, so this shows the text actually written.
    auto stored = Select("SELECT \"Контрагент\" FROM \"Накладная\" WHERE id = " + std::to_string(id));
    EXPECT_EQ(Get(stored.at(0), "Контрагент"), Value(c.stored)) << ToText(c.given);
    EXPECT_EQ(Get(MustGet("Накладная", id), "Контрагент"), c.read_back) << ToText(c.given);
  }
  // A target without "Наименование" or "Номер" is named by its id.
  int64_t id = MustSave("Накладная", {{"Номер", Value("2")}, {"Склад", Value(store)}});
  // Склады has no name field, so the reference is stored as the id's text.
  EXPECT_EQ(Get(Select("SELECT \"Склад\" FROM \"Накладная\" WHERE id = " + std::to_string(id)).at(0), "Склад"),
            Value(std::to_string(store)));
  EXPECT_EQ(Get(MustGet("Накладная", id), "Склад"), Value(store));
  // Blank references stay blank.
  id = MustSave("Накладная", {{"Номер", Value("3")}, {"Контрагент", Value("0")}, {"Склад", Value("")}});
  Record read = MustGet("Накладная", id);
  EXPECT_EQ(Get(read, "Контрагент"), Value(0));  // "0" is a text that names nobody
  // Unlike "0", which reads back as 0, an empty reference stays the empty text.
  EXPECT_EQ(Get(read, "Склад"), Value(""));
}

// Save with an explicit id first tries an UPDATE. When no row matches, it logs that and INSERTs
// under that same id.
TEST_F(RecordsTest, NewAndExistingIds) {
  // Each CaptureStdout is closed by GetCapturedStdout before the next one starts.
  testing::internal::CaptureStdout();
  auto created = storage::Save("Контрагенты", {{"id", Value("17")}, {"Наименование", Value("А")}});
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(created);
  EXPECT_EQ(*created, 17);
  EXPECT_THAT(out, HasSubstr("[Storage] Запись Контрагенты (id: 17) не найдена для UPDATE, будет выполнена попытка INSERT.\n"));

  // Empty text, "0", null and integer 0 all count as "no id": each save inserts a fresh row whose
  // id is above the 17 forced earlier.
  for (const Value& blank : {Value(""), Value("0"), Value(), Value(0)}) {
    testing::internal::CaptureStdout();
    auto saved = storage::Save("Контрагенты", {{"id", blank}, {"Наименование", Value("Б")}});
    out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(saved);
    EXPECT_GT(*saved, 17) << ToText(blank);
    EXPECT_THAT(out, HasSubstr("[Storage] Новая запись: Контрагенты (id: " + std::to_string(*saved) + ")\n"));
  }

  testing::internal::CaptureStdout();
  // The real 17.9 is taken as id 17 and updates that row. Only the fields given change, so
  // Наименование keeps "А".
  auto updated = storage::Save("Контрагенты", {{"id", Value(17.9)}, {"ИНН", Value("7701")}});
  out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(updated);
  EXPECT_EQ(*updated, 17);
  EXPECT_THAT(out, HasSubstr("[Storage] Запись обновлена: Контрагенты (id: 17)\n"));
  Record read = MustGet("Контрагенты", 17);
  EXPECT_EQ(Get(read, "Наименование"), Value("А"));
  EXPECT_EQ(Get(read, "ИНН"), Value("7701"));

  // An id that is no number is refused rather than stored as row 0.
  auto refused = storage::Save("Контрагенты", {{"id", Value("abc")}, {"ИНН", Value("1")}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "неверный идентификатор записи: abc");
}

// A save that carries nothing but the id and a table part leaves the header row as it was. A save
// with only an unknown id creates that row.
TEST_F(RecordsTest, ARecordWithOnlyItsIdUpdatesNothingButExists) {
  int64_t id = MustSave("Накладная", {{"Номер", Value("Н-1")},
                                       {"Товары", Rows({{{"Товар", Value("Болт")}, {"Количество", Value(1.0)}}})}});
  // Only the id and a table part: the main row stays, the rows are rewritten.
  EXPECT_EQ(MustSave("Накладная", {{"id", Value(id)}, {"Товары", Rows({{{"Товар", Value("Гайка")}}})}}), id);
  Record read = MustGet("Накладная", id);
  EXPECT_EQ(Get(read, "Номер"), Value("Н-1"));
  ASSERT_EQ(Get(read, "Товары").AsList().size(), 1u);
  EXPECT_EQ(Get(Get(read, "Товары").AsList()[0].AsRecord(), "Товар"), Value("Гайка"));
  // Only an id that does not exist: the row is created.
  EXPECT_EQ(MustSave("Накладная", {{"id", Value(50)}}), 50);
  EXPECT_EQ(Get(MustGet("Накладная", 50), "_posted"), Value(0));
}

TEST_F(RecordsTest, NumberingFillsOnlyAnEmptyNumber) {
  // Formatted from Now() with %Y so it matches what {YYYY} expands to in the same year.
  const std::string year = FormatDateTime(Now(), "%Y");
  // A missing Номер and an empty one both trigger numbering, and the counter goes 0001, then 0002.
  int64_t first = MustSave("Накладная", {{"Сумма", Value(1.0)}});
  int64_t second = MustSave("Накладная", {{"Номер", Value("")}});
  int64_t kept = MustSave("Накладная", {{"Номер", Value("РУЧНОЙ-7")}});
  EXPECT_EQ(Get(MustGet("Накладная", first), "Номер"), Value("ПН-" + year + "-0001"));
  EXPECT_EQ(Get(MustGet("Накладная", second), "Номер"), Value("ПН-" + year + "-0002"));
  EXPECT_EQ(Get(MustGet("Накладная", kept), "Номер"), Value("РУЧНОЙ-7"));
  // Updating an existing document never renumbers it.
  MustSave("Накладная", {{"id", Value(first)}, {"Номер", Value("")}});
  EXPECT_EQ(Get(MustGet("Накладная", first), "Номер"), Value(""));
}

// Saving a table part deletes the record's old rows and inserts the given ones again, ignoring the
// ids the rows carry.
TEST_F(RecordsTest, TablePartsAreRewrittenWhole) {
  auto three = Rows({{{"Товар", Value("А")}, {"Количество", Value(1)}},
                     {{"Товар", Value("Б")}, {"Количество", Value(2)}},
                     {{"Товар", Value("В")}, {"Количество", Value(3)}}});
  int64_t id = MustSave("Накладная", {{"Номер", Value("1")}, {"Товары", three}});
  auto before = Get(MustGet("Накладная", id), "Товары").AsList();
  ASSERT_EQ(before.size(), 3u);
  // Rows read back come in a list marked of_records.
  EXPECT_TRUE(Get(MustGet("Накладная", id), "Товары").AsList().of_records);

  // The rows come back with their ids; saving two of them leaves exactly two new rows.
  ValueList two;
  two.of_records = true;
  two.push_back(before[0]);
  two.push_back(Value(Record{{"Товар", Value("Г")}, {"Количество", Value("4")}}));
  two.push_back(Value("не строка"));  // not a record: skipped
  MustSave("Накладная", {{"id", Value(std::to_string(id))}, {"Номер", Value("1")}, {"Товары", Value(two)}});
  auto after = Get(MustGet("Накладная", id), "Товары").AsList();
  ASSERT_EQ(after.size(), 2u);
  // Old rows do not linger: the table part's table holds exactly the two saved rows.
  EXPECT_EQ(CountRows("Накладная_Товары"), 2);
  for (const auto& row : after) {
    // Every new id is above the largest old one, which shows the rows were inserted anew rather
    // than updated in place.
    EXPECT_GT(Get(row.AsRecord(), "id").AsInt(), Get(before[2].AsRecord(), "id").AsInt());
    EXPECT_EQ(Get(row.AsRecord(), "parent_id"), Value(id));
  }
  // The text "4" given for a number column reads back as the number 4.0.
  EXPECT_EQ(Get(after[1].AsRecord(), "Количество"), Value(4.0));
  // The caller's rows are left as they were.
  EXPECT_EQ(Get(two[1].AsRecord(), "parent_id"), Value());
}

// A table part's row is stored under its record whatever "id" and "parent_id" it carries, and
// a cell that cannot be stored is refused naming it as before.
TEST_F(RecordsTest, ATablePartRowBelongsToItsRecord) {
  // Each case saves a new invoice with a single row.
  struct Case {
    Record row;
    std::string error;  // empty: saved
  } cases[] = {
      {{{"id", Value(50)}, {"parent_id", Value(999)}, {"Товар", Value("А")}}, ""},
      {{{"Товар", Value("Б")}, {"Ящик", Value("x")}}, "в таблице «Накладная_Товары» нет поля «Ящик»"},
      {{{"Количество", Rows({})}, {"Товар", Value("В")}}, "значение параметра 2 нельзя записать в базу данных: список"},
  };
  for (const Case& c : cases) {
    auto id = storage::Save("Накладная", {{"Номер", Value("Т-1")}, {"Товары", Rows({c.row})}});
    if (!c.error.empty()) {
      ASSERT_FALSE(id);
      // Matched as a substring because Save puts its own prefix before the row's error, as in
      // FailuresRollBackTheWholeSave.
      EXPECT_NE(id.error().message.find(c.error), std::string::npos) << id.error().message;
      continue;
    }
    ASSERT_TRUE(id) << id.error().message;
    const ValueList rows = Get(MustGet("Накладная", *id), "Товары").AsList();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Get(rows[0].AsRecord(), "parent_id"), Value(*id));
    // The id 50 the row carried is not kept, and neither is parent_id 999 (checked above).
    EXPECT_NE(Get(rows[0].AsRecord(), "id"), Value(50));
    EXPECT_EQ(Get(rows[0].AsRecord(), "Товар"), Value("А"));
  }
}

// Only a valid "dd.mm.yyyy hh:mm" is rewritten, to ISO form with seconds. A date alone, an
// impossible day or hour, ISO input and non-digits are all stored as given.
TEST_F(RecordsTest, DateTimeInputIsRewritten) {
  struct Case {
    const char* given;
    const char* stored;
  } cases[] = {
      {"25.12.2025 14:30", "2025-12-25 14:30:00"},
      {"25.12.2025", "25.12.2025"},
      {"31.02.2025 14:30", "31.02.2025 14:30"},  // no such day
      {"25.12.2025 24:30", "25.12.2025 24:30"},
      {"2025-12-25 14:30", "2025-12-25 14:30"},
      {"aa.12.2025 14:30", "aa.12.2025 14:30"},
  };
  for (const auto& c : cases) {
    int64_t id = MustSave("Накладная", {{"Номер", Value("x")}, {"Дата", Value(c.given)}});
    EXPECT_EQ(Get(MustGet("Накладная", id), "Дата"), Value(c.stored)) << c.given;
  }
}

// Whatever path writes them, flags are stored as 0 or 1 by one rule and date-only fields
// as the day alone, in the header and in table rows.
TEST_F(RecordsTest, FlagsAndDateOnlyFieldsAreStoredInOneForm) {
  struct Case {
    Value given;
    int64_t stored;
  } flags[] = {{Value(), 0},       {Value(""), 0},       {Value("0"), 0},     {Value("0.00"), 0},
               {Value("false"), 0}, {Value(" FALSE "), 0}, {Value("ЛОЖЬ"), 0}, {Value(false), 0},
               {Value(int64_t{0}), 0}, {Value(0.0), 0},   {Value("1"), 1},     {Value("true"), 1},
               {Value(true), 1},    {Value(int64_t{1}), 1}, {Value("да"), 1}};
  // The same value goes into the header flag and into a table-part row's flag, so both write paths
  // are held to one rule.
  for (const auto& c : flags) {
    int64_t id = MustSave("Накладная", {{"Номер", Value("ф")},
                                        {"Оплачено", c.given},
                                        {"Товары", Rows({Record{{"Количество", Value(1)}, {"Возврат", c.given}}})}});
    Record read = MustGet("Накладная", id);
    EXPECT_EQ(Get(read, "Оплачено"), Value(c.stored)) << ToText(c.given);
    EXPECT_EQ(Get(Get(read, "Товары").AsList().at(0).AsRecord(), "Возврат"), Value(c.stored)) << ToText(c.given);
  }
  // Day-first and ISO inputs, with or without a time, are cut to "yyyy-mm-dd". Impossible dates
  // and words are kept as given.
  const std::pair<const char*, const char*> dates[] = {
      {"15.12.2026", "2026-12-15"},          {"15.12.2026 12:00", "2026-12-15"}, {"2026-12-15 08:13:00", "2026-12-15"},
      {"2026-12-15", "2026-12-15"},          {"31.02.2026", "31.02.2026"},       {"завтра", "завтра"}};
  for (const auto& [given, stored] : dates) {
    int64_t id = MustSave("Накладная", {{"Номер", Value("д")}, {"СрокОплаты", Value(given)}});
    EXPECT_EQ(Get(MustGet("Накладная", id), "СрокОплаты"), Value(stored)) << given;
  }
}

TEST_F(RecordsTest, ValuesAreStoredByKind) {
  // The integer 12 goes to a text column and true to a flag column, to check storage by the
  // column's kind.
  int64_t id = MustSave("Накладная", {{"Номер", Value(12)}, {"Сумма", Value(10.5)}, {"Оплачено", Value(true)}});
  Record read = MustGet("Накладная", id);
  EXPECT_EQ(Get(read, "Номер"), Value("12"));  // TEXT column
  EXPECT_EQ(Get(read, "Сумма"), Value(10.5));
  EXPECT_EQ(Get(read, "Оплачено"), Value(1));
  EXPECT_EQ(Get(read, "Дата"), Value(""));  // NULL reads as the empty text

  // A record nested in a header field cannot be bound, so the insert fails with the main-record
  // prefix.
  auto bad = storage::Save("Накладная", {{"Номер", Value(Record{{"a", Value(1)}})}});
  ASSERT_FALSE(bad);
  EXPECT_THAT(bad.error().message, HasSubstr("ошибка вставки основной записи: "));
}

TEST_F(RecordsTest, FailuresRollBackTheWholeSave) {
  testing::internal::CaptureStdout();
  // An unknown column fails the insert. The returned message adds a prefix to the driver's text,
  // and the log line names the object.
  auto bad_column = storage::Save("Контрагенты", {{"НетТакого", Value("x")}});
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(bad_column);
  EXPECT_EQ(bad_column.error().message, "ошибка вставки основной записи: в таблице «Контрагенты» нет поля «НетТакого»");
  EXPECT_THAT(out, HasSubstr("[Storage] Ошибка создания Контрагенты: в таблице «Контрагенты» нет поля «НетТакого»\n"));

  int64_t id = MustSave("Накладная", {{"Номер", Value("1")}, {"Товары", Rows({{{"Товар", Value("А")}}})}});
  testing::internal::CaptureStdout();
  // The first row is valid and the second has an unknown column. The whole save, including the
  // header change to "2", must be undone.
  auto bad_row = storage::Save("Накладная", {{"id", Value(id)}, {"Номер", Value("2")},
                                             {"Товары", Rows({{{"Товар", Value("Б")}}, {{"Нет", Value(1)}}})}});
  // An update with an unknown field is reported without the table name, unlike the insert error
  // above.
  auto bad_update = storage::Save("Накладная", {{"id", Value(id)}, {"Нет", Value(1)}});
  out = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(bad_row);
  EXPECT_EQ(bad_row.error().message, "ошибка сохранения табличной части Товары: в таблице «Накладная_Товары» нет поля «Нет»");
  ASSERT_FALSE(bad_update);
  EXPECT_EQ(bad_update.error().message, "ошибка обновления основной записи: нет поля «Нет»");
  EXPECT_THAT(out, HasSubstr("[Storage] Ошибка обновления Накладная (id: " + std::to_string(id) + "): "));
  // After both failures the header and its single row are exactly as first saved.
  Record read = MustGet("Накладная", id);
  EXPECT_EQ(Get(read, "Номер"), Value("1"));
  ASSERT_EQ(Get(read, "Товары").AsList().size(), 1u);
  EXPECT_EQ(Get(Get(read, "Товары").AsList()[0].AsRecord(), "Товар"), Value("А"));

  // The update finds no row 99; the insert under that id misses the required "_type".
  testing::internal::CaptureStdout();
  // Register rows live in Журнал_Остатки. Its _type is NOT NULL, and this save leaves it out.
  auto upsert = storage::Save("Остатки", {{"id", Value(99)}, {"Товар", Value("Болт")}});
  testing::internal::GetCapturedStdout();
  ASSERT_FALSE(upsert);
  EXPECT_EQ(upsert.error().message, "ошибка вставки (UPSERT) для Остатки: NOT NULL constraint failed: Журнал_Остатки._type");
}

TEST_F(RecordsTest, GetByIDFindsTextIdsAndReportsMissingRecords) {
  int64_t id = MustSave("Контрагенты", {{"Наименование", Value("А")}});
  // A text id finds the record the same as a numeric one.
  EXPECT_EQ(Get(*storage::GetByID("Контрагенты", Value(std::to_string(id))), "id"), Value(id));
  auto missing = storage::GetByID("Контрагенты", Value(12345));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "запись не найдена");
  auto no_table = storage::GetByID("НетТакой", Value(1));
  ASSERT_FALSE(no_table);
  EXPECT_THAT(no_table.error().message, HasSubstr("no such table"));
  // Rows of a table part that cannot be read fail the read: a record without them would be
  // saved back without them.
  int64_t invoice = MustSave("Накладная", {{"Номер", Value("1")}, {"Товары", Rows({{{"Количество", Value(1.0)}}})}});
  // Removes the table part's table so reading its rows fails.
  ASSERT_TRUE(storage::Exec("DROP TABLE \"Накладная_Товары\"", {}));
  auto without_rows = storage::GetByID("Накладная", Value(invoice));
  ASSERT_FALSE(without_rows);
  EXPECT_THAT(without_rows.error().message, HasSubstr("no such table"));
}

// ReadDocumentState returns an optional record holding just id and _posted, with the same values
// GetByID gives.
TEST_F(RecordsTest, DocumentStateIsItsIdAndPostedFlagAsGetByIDReadsThem) {
  int64_t posted = MustSave("Накладная", {{"Номер", Value("1")}, {"_posted", Value(1)}});
  int64_t draft = MustSave("Накладная", {{"Номер", Value("2")}});
  for (int64_t id : {posted, draft}) {
    // Each document is asked both by numeric id and by its text.
    for (const Value& asked : {Value(id), Value(std::to_string(id))}) {
      auto state = storage::ReadDocumentState("Накладная", asked);
      ASSERT_TRUE(state && *state) << id;
      const Record whole = MustGet("Накладная", id);
      EXPECT_EQ(**state, (Record{{"id", Get(whole, "id")}, {"_posted", Get(whole, "_posted")}})) << id;
    }
  }
  // An unknown id, text that is no number and null all succeed with no record rather than an
  // error.
  for (const Value& unknown : {Value(777), Value("1 OR 1=1"), Value()}) {
    auto none = storage::ReadDocumentState("Накладная", unknown);
    ASSERT_TRUE(none) << none.error().message;
    EXPECT_FALSE(*none);
  }
  auto no_table = storage::ReadDocumentState("НетТакой", Value(1));
  ASSERT_FALSE(no_table);
  EXPECT_THAT(no_table.error().message, HasSubstr("no such table"));
}

// A saved register row reads back with a timestamp set at save time, in UTC and within a minute of
// now.
TEST_F(RecordsTest, RegisterRowsGoToTheJournalTable) {
  int64_t id = MustSave("Остатки", {{"_type", Value(1)}, {"Товар", Value("Болт")}, {"Количество", Value(5)}});
  Record read = MustGet("Остатки", id);
  EXPECT_EQ(Get(read, "Товар"), Value("Болт"));
  EXPECT_TRUE(Get(read, "timestamp").IsDateTime());
  EXPECT_EQ(Get(read, "timestamp").AsDateTime().zone, "UTC");
  EXPECT_LT(std::abs(Get(read, "timestamp").AsDateTime().unix_seconds - Now().unix_seconds), 60);
}

// Deleting a document removes its own table-part rows but leaves other documents' rows and
// register rows that point to it through parent_id.
TEST_F(RecordsTest, DeleteRemovesTablePartRowsButNotMovements) {
  int64_t id = MustSave("Накладная", {{"Номер", Value("1")}, {"Товары", Rows({{{"Товар", Value("А")}}, {{"Товар", Value("Б")}}})}});
  int64_t other = MustSave("Накладная", {{"Номер", Value("2")}, {"Товары", Rows({{{"Товар", Value("В")}}})}});
  MustSave("Остатки", {{"_type", Value(1)}, {"parent_id", Value(id)}, {"parent_type", Value("Накладная")}});
  ASSERT_TRUE(storage::DeleteByID("Накладная", Value(id)));
  EXPECT_FALSE(storage::GetByID("Накладная", Value(id)));
  EXPECT_EQ(CountRows("Накладная_Товары"), 1);
  EXPECT_EQ(CountRows("Журнал_Остатки"), 1);
  EXPECT_TRUE(storage::GetByID("Накладная", Value(other)));
  EXPECT_TRUE(storage::DeleteByID("Накладная", Value(777)));  // missing: no error
  // An unknown object fails, unlike an unknown id.
  EXPECT_FALSE(storage::DeleteByID("НетТакой", Value(1)));
}

// Clearing empties the header and table-part tables and restarts ids, so the next document and its
// first row both get id 1.
TEST_F(RecordsTest, ClearTableResetsIds) {
  MustSave("Накладная", {{"Номер", Value("1")}, {"Товары", Rows({{{"Товар", Value("А")}}})}});
  MustSave("Накладная", {{"Номер", Value("2")}});
  ASSERT_TRUE(storage::ClearTable("Накладная"));
  EXPECT_EQ(CountRows("Накладная"), 0);
  EXPECT_EQ(CountRows("Накладная_Товары"), 0);
  EXPECT_EQ(MustSave("Накладная", {{"Номер", Value("3")}, {"Товары", Rows({{{"Товар", Value("Б")}}})}}), 1);
  EXPECT_EQ(Get(Get(MustGet("Накладная", 1), "Товары").AsList()[0].AsRecord(), "id"), Value(1));

  auto unknown = storage::ClearTable("НетТакой");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message, "объект НетТакой не найден");
}

TEST_F(RecordsTest, NamesAndIds) {
  int64_t a = MustSave("Контрагенты", {{"Наименование", Value("Альфа")}});
  int64_t s = MustSave("Склады", {{"Код", Value("С1")}});
  // getIDByName returns an optional id, empty when the name or the object is unknown.
  EXPECT_EQ(storage::getIDByName("Контрагенты", "Альфа"), a);
  EXPECT_EQ(storage::getIDByName("Контрагенты", "Бета"), std::nullopt);
  EXPECT_EQ(storage::getIDByName("Склады", std::to_string(s)), s);  // named by id
  EXPECT_EQ(storage::getIDByName("НетТакой", "Альфа"), std::nullopt);

  // GetSingleName gives the target's name. Blank ids give "", and an id with no record, an unknown
  // object or a collection without a name field gives the id's text.
  struct Case {
    std::string object;
    Value id;
    std::string name;
  } cases[] = {
      {"Контрагенты", Value(a), "Альфа"},
      {"Контрагенты", Value(std::to_string(a)), "Альфа"},
      {"Контрагенты", Value(), ""},
      {"Контрагенты", Value(""), ""},
      {"Контрагенты", Value("0"), ""},
      {"Контрагенты", Value(404), "404"},
      {"НетТакой", Value(7), "7"},
      {"Склады", Value(s), std::to_string(s)},
  };
  for (const auto& c : cases) EXPECT_EQ(storage::GetSingleName(c.object, c.id), c.name) << c.object << " " << ToText(c.id);
  // Sets the name to null to show the id is used in its place.
  MustSave("Контрагенты", {{"id", Value(a)}, {"Наименование", Value()}});
  EXPECT_EQ(storage::GetSingleName("Контрагенты", Value(a)), std::to_string(a));  // null name: the id
}

}  // namespace
}  // namespace vorn::test
