// The built-in default configuration brought to life: a first start in an empty folder,
// a small company's month of documents saved and posted the way the form page does it,
// the movements they leave, the stock control, and every report query on the result.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "app/startup.h"
#include "core/value.h"
#include "engine/engine.h"
#include "engine/logic.h"
#include "engine/posting.h"
#include "storage/storage.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Keeps only the metadata half of the registry's answer; whether the object was found is not
// checked.
ObjectMetadata Meta(const std::string& name) { return GlobalRegistry().Get(name).first; }

// Null becomes the empty string, so a null value shows as an empty field between the separators.
std::string Text(const Value& value) { return value.IsNull() ? std::string() : ToText(value); }

// Rows of a query as texts "a|b|c" of the given columns.
std::vector<std::string> Rows(const std::string& sql, const std::vector<Value>& params,
                              const std::vector<std::string>& columns) {
  std::vector<std::string> rows;
  auto result = storage::Query(sql, params);
  // A failed query records a test failure and gives an empty list, so the caller's comparison
  // fails with a readable difference instead of stopping.
  EXPECT_TRUE(result.has_value()) << sql << ": " << (result ? "" : result.error().message);
  if (!result) return rows;
  for (const auto& record : *result) {
    std::string row;
    // Fields are joined by "|" with no leading separator: values 1, null, x give "1||x".
    for (size_t i = 0; i < columns.size(); ++i) row += (i ? "|" : "") + Text(Get(record, columns[i]));
    rows.push_back(row);
  }
  return rows;
}

// Stock movements are compared on these columns and entries on the next list; in the cases below,
// _type is 1 for an arrival and -1 for a departure.
const std::vector<std::string> kStockColumns = {"_type", "Организация", "Склад", "Товар", "Количество", "Сумма"};
const std::vector<std::string> kEntryColumns = {"debit_acc",   "credit_acc",  "Сумма",       "СубконтоДт1",
                                                "СубконтоДт2", "СубконтоКт1", "СубконтоКт2", "ДокументОснование"};

std::vector<std::string> Movements(const std::string& journal, const std::string& document, int64_t id,
                                   const std::vector<std::string>& columns) {
  // Movements are found through the document type and id they point back to, ordered by id so rows
  // come in the order they were written.
  return Rows("SELECT * FROM " + storage::QuoteIdentifier(storage::ResolveTableName(journal)) +
                  " WHERE parent_type = ? AND parent_id = ? ORDER BY id",
              {Value(document), Value(id)}, columns);
}

// Wraps table-part rows as a record-list value for use inside document records.
Value Rows(std::vector<Record> rows) { return Value::RecordList(std::move(rows)); }

// One first start is shared by every test of the suite: a temporary folder, registered components,
// a SQLite storage and one engine, held in static pointers from SetUpTestSuite to
// TearDownTestSuite.
class DefaultConfigCompany : public testing::Test {
 protected:
  // The first start: folders, the configuration written from the built-in text, the
  // database, the configuration loaded and the schema synchronised.
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    app::RegisterComponents(GlobalRegistry());
    GlobalRegistry().RegisterStorage(std::make_shared<storage::SqliteStorage>());
    // The whole start's standard output is captured, so the first test can look for the message
    // about creating the configuration and check that no error was printed.
    testing::internal::CaptureStdout();
    app::PrepareEnvironment(dir_->path());
    bool opened = app::OpenDatabase(dir_->path());
    engine_ = new Engine(NewEngine(GlobalRegistry()));
    // Loading is tried only when the database opened; every test checks loaded() first and stops
    // there otherwise.
    loaded_ = opened && app::LoadConfiguration(*engine_, dir_->path());
    firstStart_ = new std::string(testing::internal::GetCapturedStdout());
  }
  static void TearDownTestSuite() {
    // Disconnects before the folder holding the database is deleted.
    storage::Disconnect();
    delete firstStart_;
    delete engine_;
    delete dir_;
  }

  static int64_t SaveRecord(const std::string& object, Record record) {
    auto id = storage::Save(object, record);
    EXPECT_TRUE(id.has_value()) << object << ": " << (id ? "" : id.error().message);
    // 0 stands for a failed save, which the expectation above has already reported.
    return id.value_or(0);
  }

  // Saves (and posts) a document as the form page does: the save events with the record,
  // the save, then the posting, the posting event and the posted mark. The new document
  // carries the number its form showed.
  static Result<int64_t> SaveDocument(const std::string& name, Record record, bool post = true) {
    auto object = Meta(name);
    // A number is generated only when the object has a numbering template and the caller supplied
    // none; the story supplies one itself, so this number is kept.
    if (!object.NumberingTemplate.empty() && !record.count(object.NumberingField))
      record[object.NumberingField] = storage::GenerateNextNumber(object);
    Value data(std::move(record));
    // Either save event failing ends the call before anything is written.
    for (const char* event : {"ПЕРЕД_СОХРАНЕНИЕМ", "ПРИ_СОХРАНЕНИИ"})
      if (auto ran = ExecuteLogic(event, data, object, {"admin"}); !ran) return std::unexpected(ran.error());
    auto id = storage::Save(name, data.AsRecord());
    // A failed save, or a save without posting, ends here with the save's own result.
    if (!id || !post) return id;
    // The posting sees the record as saved, with its new id, and marked as posted.
    data.AsRecord()["id"] = *id;
    data.AsRecord()["_posted"] = 1;
    // A refused posting, such as the stock control's, returns its error with the document already
    // saved and its posted mark not yet written; the oversell test relies on this.
    if (auto posted = ExecutePosting(data.AsRecord(), object); !posted) return std::unexpected(posted.error());
    if (auto ran = ExecuteLogic("ПРИ_ПРОВЕДЕНИИ", data, object, {"admin"}); !ran) return std::unexpected(ran.error());
    // Saves a record of just the id and the mark, after the posting and its event have both
    // succeeded.
    if (auto marked = storage::Save(name, Record{{"id", *id}, {"_posted", 1}}); !marked)
      return std::unexpected(marked.error());
    return id;
  }

  static const std::string& firstStart() { return *firstStart_; }
  static bool loaded() { return loaded_; }
  static Engine& engine() { return *engine_; }
  static const test::TempDir& dir() { return *dir_; }

 private:
  static test::TempDir* dir_;
  static Engine* engine_;
  static bool loaded_;
  static std::string* firstStart_;
};

test::TempDir* DefaultConfigCompany::dir_ = nullptr;
Engine* DefaultConfigCompany::engine_ = nullptr;
bool DefaultConfigCompany::loaded_ = false;
std::string* DefaultConfigCompany::firstStart_ = nullptr;

// The object types that own tables; reports and any other type stay out of the table count.
std::vector<ObjectMetadata> StoredObjects() {
  std::vector<ObjectMetadata> objects;
  for (const char* type : {object_type::kCollection, object_type::kDocument, object_type::kRegister,
                           object_type::kAccJournal, object_type::kChartOfAccounts})
    for (auto& object : GlobalRegistry().GetAllByType(type)) objects.push_back(object);
  return objects;
}

std::set<std::string> Tables() {
  std::set<std::string> tables;
  // Every table in the SQLite file, so the second start can be compared against the first.
  for (const auto& row : Rows("SELECT name FROM sqlite_master WHERE type = 'table'", {}, {"name"})) tables.insert(row);
  return tables;
}

TEST_F(DefaultConfigCompany, FirstStartCreatesEveryTableAndASecondStartAddsNothing) {
  ASSERT_TRUE(loaded()) << firstStart();
  EXPECT_NE(firstStart().find("Конфигурация не найдена. Создание main.vorn из вшитого шаблона..."), std::string::npos);
  EXPECT_EQ(firstStart().find("Ошибка"), std::string::npos) << firstStart();
  EXPECT_EQ(firstStart().find("PARSER WARN"), std::string::npos) << firstStart();

  // Every object, table part and register has its table with every configured column.
  auto tables = Tables();
  // Counts the tables the configuration calls for, one per stored object and one per table part,
  // to compare with a fixed total.
  size_t expected = 0;
  for (const auto& object : StoredObjects()) {
    auto table = storage::ResolveTableName(object.Name);
    ++expected;
    ASSERT_TRUE(tables.count(table)) << table;
    for (const auto& field : object.Fields)
      EXPECT_TRUE(storage::columnExists(table, field.Name)) << table << "." << field.Name;
    for (const auto& part : object.TableParts) {
      auto partTable = storage::TablePartTableName(object.Name, part.Name);
      ++expected;
      ASSERT_TRUE(tables.count(partTable)) << partTable;
      for (const auto& column : part.Columns)
        EXPECT_TRUE(storage::columnExists(partTable, column.Name)) << partTable << "." << column.Name;
    }
  }
  // 7 collections, 10 documents, 10 table parts, 2 registers, one journal and one chart of
  // accounts: 31 tables.
  EXPECT_EQ(expected, 7u + 10u + 10u + 2u + 1u + 1u)
      << "collections, documents, table parts, registers, journal, chart";
  // Besides its configured fields, the entries journal carries the movement kind, the
  // back-reference to its document and the two account columns.
  for (const auto& column : {"_type", "parent_id", "parent_type", "debit_acc", "credit_acc"})
    EXPECT_TRUE(storage::columnExists("Журнал_БухгалтерскиеПроводки", column)) << column;
  EXPECT_TRUE(storage::columnExists("ПриходнаяНакладная", "_posted"));

  // A second start over the same folder: the file is kept, the schema is already complete.
  testing::internal::CaptureStdout();
  // A second start over the same folder, with the same engine and the database still open.
  app::PrepareEnvironment(dir().path());
  bool again = app::LoadConfiguration(engine(), dir().path());
  std::string second = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(again) << second;
  EXPECT_EQ(second.find("Конфигурация не найдена"), std::string::npos) << second;
  // Synchronising the register is reported even when nothing changes, while no migration message
  // may appear.
  EXPECT_NE(second.find("Регистр синхронизирован: Журнал_БухгалтерскиеПроводки"), std::string::npos) << second;
  EXPECT_EQ(second.find("Миграция"), std::string::npos) << second;
  EXPECT_EQ(second.find("Ошибка"), std::string::npos) << second;
  // No table was added or removed by the second start.
  EXPECT_EQ(Tables(), tables);
}

// A month of a small company, entered in the order a user would: reference data, the
// constants record, then every kind of document, saved and posted.
struct Story {
  // The reference records' ids, each document's save-and-post result by key, the refused oversell
  // kept apart from docs, and each document's number by key.
  int64_t org = 0, warehouse = 0, supplier = 0, buyer = 0, employee = 0, table = 0, delivery = 0;
  std::map<std::string, Result<int64_t>> docs;
  // Starts as a success holding 0 and is replaced by the oversell's result.
  Result<int64_t> oversell = 0;
  std::map<std::string, std::string> numbers;  // document key -> its number
};

std::string Id(int64_t id) { return std::to_string(id); }

Record Line(const std::string& itemColumn, int64_t item, const std::string& quantity, const std::string& price,
            const std::string& sum) {
  // The item column is named "Товар" for goods rows and "Услуга" for service rows; amounts are
  // given as text.
  return {{itemColumn, Id(item)}, {"Количество", quantity}, {"Цена", price}, {"Сумма", sum}};
}

class DefaultConfigStory : public DefaultConfigCompany {
 protected:
  static const Story& story() {
    // Built once, on first use by any test of the fixture, and never freed; each test calls
    // story() itself, so the order of tests does not matter.
    static const Story* built = [] {
      auto* s = new Story();
      s->org = SaveRecord("Организации", {{"Наименование", "ООО Ромашка"}, {"ИНН", "7700000001"}});
      s->warehouse = SaveRecord("Склады", {{"Наименование", "Основной склад"}, {"Организация", Id(s->org)}});
      s->supplier = SaveRecord("Контрагенты", {{"Наименование", "ООО Поставщик"}, {"Тип", "Поставщик"}});
      s->buyer = SaveRecord("Контрагенты", {{"Наименование", "ИП Покупатель"}, {"Тип", "Покупатель"}});
      s->employee = SaveRecord(
          "Сотрудники",
          {{"Наименование", "Смирнов Алексей Петрович"}, {"Должность", "Менеджер"}, {"Организация", Id(s->org)}});
      s->table = SaveRecord("Товары", {{"Наименование", "Стол"}, {"ЦенаЗакупки", 1000.0}, {"ЦенаПродажи", 1500.0}});
      s->delivery = SaveRecord(
          "Товары",
          {{"Наименование", "Доставка"}, {"ЭтоУслуга", true}, {"ЦенаЗакупки", 500.0}, {"ЦенаПродажи", 700.0}});
      // The constants record with id 1 holds the main organisation and warehouse, which the
      // creation-logic test expects to be filled in.
      SaveRecord("СистемныеКонстанты",
                 {{"id", 1}, {"ОсновнаяОрганизация", Id(s->org)}, {"ОсновнойСклад", Id(s->warehouse)}});

      // A document of the company dated `date`, with its number as its form shows it.
      auto doc = [&](const std::string& key, const std::string& name, const std::string& date, Record fields) {
        fields["Дата"] = date;
        fields["Организация"] = Id(s->org);
        // The number is generated and recorded before saving, because the posting rows and reports
        // are compared against it; SaveDocument keeps it because the field is present.
        fields["Номер"] = storage::GenerateNextNumber(Meta(name));
        s->numbers[key] = ToText(fields["Номер"]);
        return SaveDocument(name, std::move(fields));
      };
      auto keep = [&](const std::string& key, Result<int64_t> id) { s->docs.emplace(key, std::move(id)); };
      // A failed document gives "0", so later documents still get a basis and the failure shows in
      // its own test.
      auto id = [&](const std::string& key) { return Id(s->docs.at(key).value_or(0)); };

      // 10 tables at 1000 and one delivery at 500: 10000 for goods, 500 for services, 10500 in
      // all.
      keep("receipt", doc("receipt", "ПриходнаяНакладная", "10.03.2025 10:00",
                          {{"Склад", Id(s->warehouse)},
                           {"Контрагент", Id(s->supplier)},
                           {"Товары", Rows({Line("Товар", s->table, "10", "1000", "10000")})},
                           {"Услуги", Rows({Line("Услуга", s->delivery, "1", "500", "500")})}}));
      // 5 tables at 1500 and the delivery at 700: 8200, the basis of the sale, the act and the
      // incoming payment.
      keep("invoice", doc("invoice", "СчетНаОплату", "11.03.2025 09:30",
                          {{"Контрагент", Id(s->buyer)},
                           {"Менеджер", Id(s->employee)},
                           {"Склад", Id(s->warehouse)},
                           {"Товары", Rows({Line("Товар", s->table, "5", "1500", "7500")})},
                           {"Услуги", Rows({Line("Услуга", s->delivery, "1", "700", "700")})}}));
      // Ships 3 of the invoice's tables, leaving 7 of the 10 received.
      keep("sale", doc("sale", "РасходнаяНакладная", "12.03.2025 12:00",
                       {{"Склад", Id(s->warehouse)},
                        {"Контрагент", Id(s->buyer)},
                        {"Основание", id("invoice")},
                        {"Товары", Rows({Line("Товар", s->table, "3", "1500", "4500")})},
                        {"Услуги", Rows({})}}));
      // 100 tables against the 7 left: the stock control refuses this sale.
      s->oversell = doc("oversell", "РасходнаяНакладная", "12.03.2025 15:00",
                        {{"Склад", Id(s->warehouse)},
                         {"Контрагент", Id(s->buyer)},
                         {"Товары", Rows({Line("Товар", s->table, "100", "1500", "150000")})}});
      // Ships the remaining 2 tables and bills the delivery again, 3000 + 700 = 3700, leaving 5
      // tables in stock.
      keep("act", doc("act", "АктВыполненныхРабот", "13.03.2025 16:00",
                      {{"Контрагент", Id(s->buyer)},
                       {"Основание", id("invoice")},
                       {"Склад", Id(s->warehouse)},
                       {"Менеджер", Id(s->employee)},
                       {"Товары", Rows({Line("Товар", s->table, "2", "1500", "3000")})},
                       {"Услуги", Rows({Line("Услуга", s->delivery, "1", "700", "700")})}}));
      // Pays the supplier the receipt's full 10500, so the supplier debt report shows 0.
      keep("paymentOut", doc("paymentOut", "ИсходящаяОплата", "14.03.2025 11:00",
                             {{"Контрагент", Id(s->supplier)},
                              {"Сумма", "10500"},
                              {"Основание", id("receipt")},
                              {"ТипОплаты", "Безналичная"}}));
      // Pays 3700 of the 8200 invoiced, leaving 4500 owed by the buyer.
      keep("paymentIn", doc("paymentIn", "ВходящаяОплата", "14.03.2025 12:00",
                            {{"Контрагент", Id(s->buyer)}, {"Сумма", "3700"}, {"Основание", id("invoice")}}));
      // Salary 50000 and bonus 10000 make 60000; tax 7800, that is 13%, leaves 52200 to pay.
      keep("payroll", doc("payroll", "НачислениеЗарплаты", "31.03.2025 18:00",
                          {{"МесяцНачисления", "2025-03-01"},
                           {"СотрудникиНачисления", Rows({{{"Сотрудник", Id(s->employee)},
                                                           {"Оклад", "50000"},
                                                           {"Премия", "10000"},
                                                           {"Итого", "60000"},
                                                           {"НДФЛ", "7800"},
                                                           {"КВыплате", "52200"}}})}}));
      // Dated in April for March, so the journal report filtered from 1 April still finds this
      // entry.
      keep("salary", doc("salary", "ВыплатаЗарплаты", "05.04.2025 10:00",
                         {{"Сотрудник", Id(s->employee)}, {"Сумма", "52200"}, {"МесяцЗа", "2025-03-01"}}));
      keep("tax", doc("tax", "УдержанияНДФЛ", "05.04.2025 11:00", {{"Сумма", "7800"}, {"МесяцЗа", "2025-03-01"}}));
      // The task document is saved but not posted.
      keep("task", SaveDocument("ТаскСервис",
                                {{"Наименование", "Инвентаризация склада"},
                                 {"Дата", "01.03.2025 09:00"},
                                 {"Таск", "Пересчитать столы\nи сверить с учетом"},
                                 {"СписокТасков", Rows({{{"Исполнитель", Id(s->employee)},
                                                         {"Задача", "Пересчитать остатки"},
                                                         {"СтатусЗадачи", "Новая"},
                                                         {"ДатаДедлайн", "2025-03-05"}}})}},
                                false));
      return s;
    }();
    return *built;
  }

  // Reports a failed document and gives -1 in place of its id.
  static int64_t DocId(const std::string& key) {
    const auto& result = story().docs.at(key);
    EXPECT_TRUE(result.has_value()) << key << ": " << (result ? "" : result.error().message);
    return result.value_or(-1);
  }
};

TEST_F(DefaultConfigStory, EveryDocumentSavesAndPosts) {
  ASSERT_TRUE(loaded());
  const auto& s = story();
  for (const auto& [key, result] : s.docs)
    EXPECT_TRUE(result.has_value()) << key << ": " << (result ? "" : result.error().message);
  // Save logic: totals of the table parts and the document.
  auto receipt = storage::GetByID("ПриходнаяНакладная", DocId("receipt"));
  ASSERT_TRUE(receipt.has_value());
  // The save logic sums the table parts: 10000 for goods, 500 for services, 10500 for the
  // document.
  EXPECT_EQ(Text(Get(*receipt, "ИтогоТовары")), "10000");
  EXPECT_EQ(Text(Get(*receipt, "ИтогоУслуги")), "500");
  EXPECT_EQ(Text(Get(*receipt, "СуммаДокумента")), "10500");
  EXPECT_EQ(Text(Get(*receipt, "Номер")), s.numbers.at("receipt"));
  // The number starts with "ПРИХ-" and ends with "-0001": the receipt is the first document of its
  // kind.
  EXPECT_EQ(s.numbers.at("receipt").rfind("ПРИХ-", 0), 0u);
  EXPECT_EQ(s.numbers.at("receipt").substr(s.numbers.at("receipt").size() - 5), "-0001");
  EXPECT_EQ(Text(Get(*receipt, "_posted")), "1");
  auto invoice = storage::GetByID("СчетНаОплату", DocId("invoice"));
  ASSERT_TRUE(invoice.has_value());
  // 5 × 1500 + 700 = 8200.
  EXPECT_EQ(Text(Get(*invoice, "СуммаДокумента")), "8200");
  auto payroll = storage::GetByID("НачислениеЗарплаты", DocId("payroll"));
  ASSERT_TRUE(payroll.has_value());
  // The payroll total is the amount to pay, 52200, not the 60000 accrued.
  EXPECT_EQ(Text(Get(*payroll, "СуммаИтого")), "52200");
  // References are stored as names: the stored row of the sale names its invoice by number.
  EXPECT_EQ(Rows("SELECT Основание FROM РасходнаяНакладная WHERE id = ?", {Value(DocId("sale"))}, {"Основание"}),
            std::vector<std::string>{s.numbers.at("invoice")});
  auto task = storage::GetByID("ТаскСервис", DocId("task"));
  ASSERT_TRUE(task.has_value());
  // The table part comes back as a list holding its one row.
  ASSERT_TRUE(Get(*task, "СписокТасков").IsList());
  EXPECT_EQ(Get(*task, "СписокТасков").AsList().size(), 1u);
}

TEST_F(DefaultConfigStory, PostingsFollowThePostingTable) {
  ASSERT_TRUE(loaded());
  const auto& s = story();
  const std::string org = "ООО Ромашка", wh = "Основной склад", sup = "ООО Поставщик", buyer = "ИП Покупатель";
  const std::string emp = "Смирнов Алексей Петрович", invoice = s.numbers.at("invoice");
  struct Case {
    std::string key, document, journal;
    std::vector<std::string> rows;
  };
  // Expected rows in the column order of kStockColumns or kEntryColumns; an empty list means the
  // document writes nothing to that journal, as for the invoice.
  const std::vector<Case> cases = {
      {"receipt", "ПриходнаяНакладная", "ОстаткиТоваров", {"1|" + org + "|" + wh + "|Стол|10|10000"}},
      {"receipt",
       "ПриходнаяНакладная",
       "БухгалтерскиеПроводки",
       {"41|60|10000|Стол||" + sup + "||", "26|60|500|Доставка||" + sup + "||"}},
      // A sale leaves the stock at cost (the purchase price 1000), owes revenue at the sale
      // price (62/90) and writes the cost off (90/41).
      {"sale", "РасходнаяНакладная", "ОстаткиТоваров", {"-1|" + org + "|" + wh + "|Стол|3|3000"}},
      {"sale",
       "РасходнаяНакладная",
       "БухгалтерскиеПроводки",
       {"62|90|4500|" + buyer + "||Стол|" + wh + "|" + invoice, "90|41|3000|Стол||Стол|" + wh + "|" + invoice}},
      {"act", "АктВыполненныхРабот", "ОстаткиТоваров", {"-1|" + org + "|" + wh + "|Стол|2|2000"}},
      {"act",
       "АктВыполненныхРабот",
       "БухгалтерскиеПроводки",
       {"62|90|3000|" + buyer + "||Стол|" + wh + "|" + invoice, "62|90|700|" + buyer + "||Доставка||" + invoice,
        "90|41|2000|Стол||Стол|" + wh + "|" + invoice}},
      {"paymentOut",
       "ИсходящаяОплата",
       "БухгалтерскиеПроводки",
       {"60|51|10500|" + sup + "||||" + s.numbers.at("receipt")}},
      {"paymentIn", "ВходящаяОплата", "БухгалтерскиеПроводки", {"51|62|3700|||" + buyer + "||" + invoice}},
      {"payroll",
       "НачислениеЗарплаты",
       "БухгалтерскиеПроводки",
       {"26|70|60000|" + emp + "||||", "70|68|7800|" + emp + "||||"}},
      {"salary", "ВыплатаЗарплаты", "БухгалтерскиеПроводки", {"70|51|52200|" + emp + "||||"}},
      {"tax", "УдержанияНДФЛ", "БухгалтерскиеПроводки", {"68|51|7800|||||"}},
      {"invoice", "СчетНаОплату", "БухгалтерскиеПроводки", {}},
      {"invoice", "СчетНаОплату", "ОстаткиТоваров", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + " -> " + c.journal);
    // The stock journal uses the stock columns; every other journal uses the entry columns.
    auto columns = c.journal == "ОстаткиТоваров" ? kStockColumns : kEntryColumns;
    EXPECT_EQ(Movements(c.journal, c.document, DocId(c.key), columns), c.rows);
  }
  // Payroll also writes one accrual movement that carries the document's number.
  EXPECT_EQ(Movements("НачисленияСотрудникам", "НачислениеЗарплаты", DocId("payroll"),
                      {"_type", "Организация", "Сотрудник", "СуммаНачислено", "СуммаНДФЛ", "СуммаКВыплате", "Номер"}),
            std::vector<std::string>{"1|" + org + "|" + emp + "|60000|7800|52200|" + s.numbers.at("payroll")});
  // Every movement carries the document's date and presentation; entries carry its number.
  EXPECT_EQ(Movements("ОстаткиТоваров", "ПриходнаяНакладная", DocId("receipt"), {"Дата", "Документ"}),
            std::vector<std::string>{"2025-03-10 10:00:00|ПриходнаяНакладная № " + s.numbers.at("receipt") +
                                     " от 10.03.2025 10:00"});
  EXPECT_EQ(Movements("БухгалтерскиеПроводки", "ИсходящаяОплата", DocId("paymentOut"), {"Номер"}),
            std::vector<std::string>{s.numbers.at("paymentOut")});
}

TEST_F(DefaultConfigStory, StockControlRefusesAnOversellAndKeepsTheBalance) {
  ASSERT_TRUE(loaded());
  const auto& s = story();
  ASSERT_FALSE(s.oversell.has_value());
  // 7 available is the 10 received minus the sale's 3; the act is saved after the oversell, so its
  // 2 do not count yet.
  EXPECT_EQ(s.oversell.error().message,
            "Недостаточно остатка 'Стол' на складе: имеется 7, требуется 100, не хватает 93");
  // The refused document was saved but left no movement and is not posted.
  auto refused =
      Rows("SELECT id, _posted FROM РасходнаяНакладная WHERE id NOT IN (?)", {Value(DocId("sale"))}, {"id", "_posted"});
  ASSERT_EQ(refused.size(), 1u);
  // Its posted mark is 0.
  EXPECT_EQ(refused[0].substr(refused[0].find('|') + 1), "0");
  auto refusedId = std::stoll(refused[0].substr(0, refused[0].find('|')));
  EXPECT_TRUE(Movements("ОстаткиТоваров", "РасходнаяНакладная", refusedId, kStockColumns).empty());
  EXPECT_TRUE(Movements("БухгалтерскиеПроводки", "РасходнаяНакладная", refusedId, kEntryColumns).empty());
  // After the refusal, the act's 2 tables also leave: 10 − 3 − 2 = 5.
  EXPECT_EQ(storage::GetJournalBalance(
                "ОстаткиТоваров", "Количество",
                {{"Организация", Value("ООО Ромашка")}, {"Склад", Value("Основной склад")}, {"Товар", Value("Стол")}}),
            5.0);
}

TEST_F(DefaultConfigStory, PostingAgainReplacesTheMovements) {
  ASSERT_TRUE(loaded());
  auto id = DocId("receipt");
  auto record = storage::GetByID("ПриходнаяНакладная", id);
  ASSERT_TRUE(record.has_value());
  auto object = Meta("ПриходнаяНакладная");
  // Posting the already posted receipt again must leave one stock row and two entries, not twice
  // as many.
  ASSERT_TRUE(ExecutePosting(*record, object).has_value());
  EXPECT_EQ(Movements("ОстаткиТоваров", "ПриходнаяНакладная", id, kStockColumns).size(), 1u);
  EXPECT_EQ(Movements("БухгалтерскиеПроводки", "ПриходнаяНакладная", id, kEntryColumns).size(), 2u);
}

TEST_F(DefaultConfigStory, CreationLogicFillsTheOrganisationAndTheAmountFromTheBasis) {
  ASSERT_TRUE(loaded());
  const auto& s = story();
  struct Case {
    std::string document, basisKey, amount;
  };
  for (const auto& c :
       std::vector<Case>{{"ИсходящаяОплата", "receipt", "10500"}, {"ВходящаяОплата", "invoice", "8200"}}) {
    SCOPED_TRACE(c.document);
    Value data(Record{{"Основание", Id(DocId(c.basisKey))}});
    // With a basis, ON_CREATE copies the organisation and the basis document's total: 10500 from
    // the receipt, 8200 from the invoice.
    ASSERT_TRUE(ExecuteLogic("ON_CREATE", data, Meta(c.document), {"admin"}).has_value());
    EXPECT_EQ(Text(Get(data.AsRecord(), "Организация")), Id(s.org));
    EXPECT_EQ(Text(Get(data.AsRecord(), "Сумма")), c.amount);
    Value empty(Record{{"Основание", ""}});
    // An empty basis must leave the amount unset.
    ASSERT_TRUE(ExecuteLogic("ON_CREATE", empty, Meta(c.document), {"admin"}).has_value());
    EXPECT_FALSE(empty.AsRecord().count("Сумма")) << "no basis, no amount";
  }
  Value goods(Record{});
  // A new receipt with no basis takes the main warehouse from the constants record.
  ASSERT_TRUE(ExecuteLogic("ON_CREATE", goods, Meta("ПриходнаяНакладная"), {"admin"}).has_value());
  EXPECT_EQ(Text(Get(goods.AsRecord(), "Склад")), Id(s.warehouse));
}

// A report's query with its parameters put in as the report page puts them: each
// placeholder replaced by the value with single quotes doubled, absent ones by nothing.
std::string PreparedQuery(const std::string& report, const std::map<std::string, std::string>& values) {
  std::string sql = Meta(report).SqlQuery;
  // After a replacement the search resumes past the inserted value, so a value containing "{{" is
  // not expanded again.
  for (size_t at = sql.find("{{"); at != std::string::npos; at = sql.find("{{", at)) {
    auto end = sql.find("}}", at);
    auto it = values.find(sql.substr(at + 2, end - at - 2));
    std::string value = it == values.end() ? "" : it->second;
    // Each quote is doubled, and the search resumes two characters on, past both quotes: O'Brien
    // becomes O''Brien.
    for (size_t q = value.find('\''); q != std::string::npos; q = value.find('\'', q + 2)) value.insert(q, "'");
    // Replaces the whole "{{name}}", both brace pairs included.
    sql.replace(at, end + 2 - at, value);
    at += value.size();
  }
  return sql;
}

TEST_F(DefaultConfigStory, EveryReportQueryRunsWithEmptyAndTypicalParameters) {
  ASSERT_TRUE(loaded());
  story();
  using Params = std::map<std::string, std::string>;
  struct Case {
    std::string report;
    Params params;
    std::vector<std::string> columns;
    std::vector<std::string> rows;
  };
  const std::string org = "ООО Ромашка", wh = "Основной склад", buyer = "ИП Покупатель", sup = "ООО Поставщик";
  const std::string emp = "Смирнов Алексей Петрович";
  // March, with the end of its last day included.
  const Params march = {{"ДатаС", "2025-03-01"}, {"ДатаПо", "2025-03-31 23:59:59"}};
  auto with = [](Params params, const Params& more) {
    params.insert(more.begin(), more.end());
    return params;
  };
  // Each case gives a report, its parameters, the columns compared and the rows expected in order.
  // The O'Brien case checks that quote doubling keeps the query valid while matching no one. The
  // turnover sums its pairs: 62 / 90 is 4500 + 3000 + 700 = 8200, and 90 / 41 is 3000 + 2000 =
  // 5000.
  const std::vector<Case> cases = {
      {"СкладскиеОстатки",
       {},
       {"Организация", "Склад", "Товар", "ОстатокШт", "ОстатокСумма"},
       {org + "|" + wh + "|Стол|5|5000"}},
      {"СкладскиеОстатки", {{"Организация", org}, {"Склад", wh}, {"Товар", "Стол"}}, {"ОстатокШт"}, {"5"}},
      {"СкладскиеОстатки", {{"Склад", "Другой склад"}}, {"ОстатокШт"}, {}},
      {"ДолгиПокупателей", {}, {"Контрагент", "Начислено", "Оплачено", "Долг"}, {buyer + "|8200|3700|4500"}},
      {"ДолгиПокупателей", {{"Контрагент", "O'Brien"}}, {"Долг"}, {}},
      {"ДолгиПоставщикам", {}, {"Контрагент", "Поступило", "Оплачено", "Долг"}, {sup + "|10500|10500|0"}},
      {"ДолгиПоставщикам", {{"Контрагент", sup}}, {"Долг"}, {"0"}},
      {"ПродажиПоПериодам", {}, {"День", "Выручка", "Документов"}, {"2025-03-12|4500|1", "2025-03-13|3700|1"}},
      {"ПродажиПоПериодам", {{"ДатаС", "2025-03-14"}}, {"День"}, {}},
      {"СамыеПродаваемыеТовары", {}, {"Товар", "Продано", "СуммаПродаж"}, {"Стол|5|7500"}},
      {"СамыеПродаваемыеТовары", {{"ДатаС", "2025-03-13"}, {"ДатаПо", "2025-03-13 23:59:59"}}, {"Продано"}, {"2"}},
      {"ПродажиПоКонтрагентам", march, {"Контрагент", "Выручка", "Документов"}, {buyer + "|8200|2"}},
      {"ПродажиПоКонтрагентам", {}, {"Выручка"}, {"8200"}},
      {"ДвижениеТоваровПоСкладу",
       {},
       {"Склад", "Товар", "Приход", "Расход", "Сумма"},
       {wh + "|Стол|10|0|10000", wh + "|Стол|0|3|-3000", wh + "|Стол|0|2|-2000"}},
      {"ДвижениеТоваровПоСкладу", with(march, {{"Склад", wh}, {"Товар", "Стол"}}), {"Расход"}, {"0", "3", "2"}},
      {"ОборотноСальдоваяВедомость",
       {{"Организация", org}},
       {"Корреспонденция", "Проводок", "Оборот"},
       {"26 / 60|1|500", "26 / 70|1|60000", "41 / 60|1|10000", "51 / 62|1|3700", "60 / 51|1|10500", "62 / 90|3|8200",
        "68 / 51|1|7800", "70 / 51|1|52200", "70 / 68|1|7800", "90 / 41|2|5000"}},
      {"ОборотноСальдоваяВедомость", {{"Организация", "Другая организация"}}, {"Оборот"}, {}},
      {"ОборотноСальдоваяВедомость",
       {},
       {"Оборот"},
       {"500", "60000", "10000", "3700", "10500", "8200", "7800", "52200", "7800", "5000"}},
      {"ЖурналПроводок",
       {{"ФильтрСчет", "62"}},
       {"СчетДт", "СчетКт", "Сумма"},
       {"62|90|4500", "62|90|3000", "62|90|700", "51|62|3700"}},
      {"ЖурналПроводок", {{"Субконто", emp}, {"ДатаС", "2025-04-01"}}, {"СчетДт", "СчетКт", "Сумма"}, {"70|51|52200"}},
      {"ЖурналПроводок", {{"Документ", "ВыплатаЗарплаты"}}, {"Сумма"}, {"52200"}},
      {"РасчетнаяВедомостьПоЗарплате", {}, {"Сотрудник", "Начислено", "НДФЛ", "КВыплате"}, {emp + "|60000|7800|52200"}},
      {"РасчетнаяВедомостьПоЗарплате", with(march, {{"Сотрудник", emp}}), {"КВыплате"}, {"52200"}},
  };
  std::set<std::string> covered;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report + " " + ::testing::PrintToString(c.params));
    covered.insert(c.report);
    auto sql = PreparedQuery(c.report, c.params);
    // The first page must match the expected rows in order, and a COUNT over the same query must
    // equal their number, as paging needs.
    EXPECT_EQ(Rows(sql + " LIMIT 50 OFFSET 0", {}, c.columns), c.rows);
    EXPECT_EQ(Rows("SELECT COUNT(*) as cnt FROM (" + sql + ")", {}, {"cnt"}),
              std::vector<std::string>{std::to_string(c.rows.size())});
  }
  // Every report also runs with all parameters empty, with raw queries as the page runs them.
  for (const auto& report : GlobalRegistry().GetAllByType(object_type::kReport)) {
    // Every report of the configuration must appear among the cases above.
    EXPECT_TRUE(covered.count(report.Name)) << report.Name;
    // With an empty map, every placeholder becomes empty.
    auto rows = storage::QueryRaw(PreparedQuery(report.Name, {}) + " LIMIT 50 OFFSET 0");
    ASSERT_TRUE(rows.has_value()) << report.Name << ": " << rows.error().message;
    ASSERT_FALSE(rows->empty()) << report.Name << " shows the story's data";
    // Each configured report field must be a column of the first row.
    for (const auto& column : report.Fields)
      EXPECT_TRUE(rows->front().count(column.Name)) << report.Name << "." << column.Name;
  }
}

}  // namespace
}  // namespace vorn
