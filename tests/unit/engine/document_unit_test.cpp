// A document and its movements change together: saving, posting, unposting and deleting
// through the one unit, with the faults each case once let through.
#include "engine/document_unit.h"

#include <gmock/gmock.h>

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include <fmt/format.h>

#include "core/json.h"
#include "database_fixture.h"
#include "engine/expression.h"
#include "engine/logic.h"
#include "engine/posting.h"
#include "storage/database.h"
#include "storage/maintenance.h"

namespace vorn::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

LogicAction MovementStatement(MovementMetadata movement) {
  LogicAction action = Action("ДВИЖЕНИЕ", "", "", "");
  action.Movement = std::move(movement);
  return action;
}

class DocumentUnitTest : public DatabaseTest {
 protected:
  // The trading model with numbered documents; a receipt writes its stock by its posting
  // rule and one ledger entry through a ДВИЖЕНИЕ statement of its ПРИ_ПРОВЕДЕНИИ rule.
  void SetUp() override {
    LogicTest::SetUp();
    ConnectFresh(dir);
    auto model = Model();
    for (auto& object : model) {
      if (object.Name == "Поступление") {
        object.Movements.resize(1);  // the ledger is written by the statement alone
        object.NumberingTemplate = "П-{0000}";
        object.NumberingField = "Номер";
        object.Rules.push_back(Rule("ПРИ_ПРОВЕДЕНИИ", {MovementStatement(Movement(
                                                          "Хозрасчетный", "ПРОВОДКА",
                                                          {{"Сумма", "Сумма"}, {"Содержание", "'По правилу'"}}))}));
      }
      if (object.Name == "Реализация") {
        object.NumberingTemplate = "Р-{0000}";
        object.NumberingField = "Номер";
      }
    }
    Define(model);
    table = MustSave("Номенклатура", {{"Наименование", Value("Стол")}});
    store = MustSave("Склады", {{"Наименование", Value("Основной")}});
  }

  Record Document(std::vector<std::pair<int64_t, double>> lines, Value store_value = Value()) const {
    std::vector<Record> rows;
    for (auto [item, quantity] : lines) rows.push_back({{"Товар", Value(item)}, {"Количество", Value(quantity)}});
    return {{"Дата", Value("15.12.2026 08:13")},
            {"Склад", store_value.IsNull() ? Value(store) : store_value},
            {"Сумма", Value(100.0)},
            {"Товары", Rows(std::move(rows))}};
  }

  Result<int64_t> Save(const std::string& document, Record& record, Posting posting) {
    testing::internal::CaptureStdout();
    auto saved = SaveDocument(Metadata(document), record, DocumentSave::With(posting));
    output = testing::internal::GetCapturedStdout();
    return saved;
  }
  Result<int64_t> Save(const std::string& document, Record&& record, Posting posting) {
    return Save(document, record, posting);
  }

  Record Stored(const std::string& document, int64_t id) {
    auto stored = storage::GetByID(document, Value(id));
    EXPECT_TRUE(stored);
    return stored.value_or(Record{});
  }

  // "type item quantity" of the stock movements of one document.
  std::vector<std::string> Stock(const std::string& document, int64_t id) {
    std::vector<std::string> lines;
    for (const auto& row : Select(fmt::format(
             "SELECT * FROM \"Журнал_ОстаткиТоваров\" WHERE parent_type = '{}' AND parent_id = {} ORDER BY id", document, id)))
      lines.push_back(ToText(Get(row, "_type")) + " " + ToText(Get(row, "Товар")) + " " + ToText(Get(row, "Количество")));
    return lines;
  }

  // The promise, checked in SQL over the whole database: a posted document has exactly the
  // movements of its rows (and the one entry of its rule), an unposted or deleted one none,
  // no stock is negative, numbers are unique. Each violation as a line.
  std::vector<std::string> Violations() {
    std::vector<std::string> found;
    auto check = [&](const std::string& what, const std::string& sql) {
      for (const auto& row : Select(sql)) found.push_back(what + ": " + ToText(Value(row)));
    };
    for (const std::string doc : {"Поступление", "Реализация"}) {
      const std::string type = doc == "Поступление" ? "1" : "-1";
      const std::string expected = fmt::format(
          "SELECT t.parent_id AS id, d.\"Склад\" AS s, n.\"Наименование\" AS item, t.\"Количество\" AS q, COUNT(*) AS c "
          "FROM \"{0}_Товары\" t JOIN \"{0}\" d ON d.id = t.parent_id JOIN \"Номенклатура\" n ON n.id = t.\"Товар\" "
          "WHERE d._posted = 1 GROUP BY 1, 2, 3, 4",
          doc);
      const std::string actual = fmt::format(
          "SELECT parent_id AS id, \"Склад\" AS s, \"Товар\" AS item, \"Количество\" AS q, COUNT(*) AS c "
          "FROM \"Журнал_ОстаткиТоваров\" WHERE parent_type = '{}' AND _type = {} GROUP BY 1, 2, 3, 4",
          doc, type);
      check(doc + " missing movement", expected + " EXCEPT " + actual);
      check(doc + " extra movement", actual + " EXCEPT " + expected);
      check(doc + " movement of unposted or deleted document",
            fmt::format("SELECT j.* FROM \"Журнал_ОстаткиТоваров\" j WHERE parent_type = '{0}' AND NOT EXISTS "
                        "(SELECT 1 FROM \"{0}\" d WHERE d.id = j.parent_id AND d._posted = 1)",
                        doc));
      check(doc + " repeated number",
            fmt::format("SELECT \"Номер\", COUNT(*) AS c FROM \"{}\" WHERE \"Номер\" <> '' GROUP BY 1 "
                        "HAVING COUNT(*) > 1",
                        doc));
    }
    check("receipt entries",
          "SELECT d.id, d._posted, (SELECT COUNT(*) FROM \"Журнал_Хозрасчетный\" j WHERE j.parent_type = 'Поступление' "
          "AND j.parent_id = d.id AND j.\"Содержание\" = 'По правилу') AS c FROM \"Поступление\" d "
          "WHERE c <> d._posted");
    check("negative stock",
          "SELECT \"Склад\", \"Товар\", SUM(_type * \"Количество\") AS b FROM \"Журнал_ОстаткиТоваров\" "
          "GROUP BY 1, 2 HAVING b < -1e-9");
    // The running totals that balances are read from are the sums over the movements.
    const std::string summed =
        "SELECT COALESCE(\"Склад\", '') AS s, COALESCE(\"Товар\", '') AS t, ROUND(TOTAL(_type * \"Количество\"), 6) AS q "
        "FROM \"Журнал_ОстаткиТоваров\" GROUP BY 1, 2 HAVING q <> 0";
    const std::string kept =
        "SELECT \"Склад\" AS s, \"Товар\" AS t, ROUND(\"Количество\", 6) AS q FROM \"Журнал_ОстаткиТоваров#итоги\" "
        "WHERE q <> 0";
    check("running total missing", summed + " EXCEPT " + kept);
    check("running total wrong", kept + " EXCEPT " + summed);
    return found;
  }

  int64_t table = 0, store = 0;
  std::string output;
};

TEST_F(DocumentUnitTest, ASenderCannotSetThePostedFlag) {
  for (Posting posting : {Posting::kUnpost, Posting::kKeep}) {
    Record record = Document({{table, 1}});
    record["_posted"] = Value(1);
    auto id = Save("Поступление", record, posting);
    ASSERT_TRUE(id) << id.error().message;
    EXPECT_EQ(Get(Stored("Поступление", *id), "_posted"), Value(int64_t{0}));
    EXPECT_THAT(Stock("Поступление", *id), IsEmpty());
  }
  // Unposting a posted document by saving it with "_posted" 1 does not keep it posted.
  Record posted = Document({{table, 2}});
  auto id = Save("Поступление", posted, Posting::kPost);
  ASSERT_TRUE(id);
  posted["_posted"] = Value(1);
  ASSERT_TRUE(Save("Поступление", posted, Posting::kUnpost));
  EXPECT_EQ(Get(Stored("Поступление", *id), "_posted"), Value(int64_t{0}));
  EXPECT_THAT(Violations(), IsEmpty());
}

TEST_F(DocumentUnitTest, ARefusedPostingWritesNothingOfTheSave) {
  Record receipt = Document({{table, 5}});
  ASSERT_TRUE(Save("Поступление", receipt, Posting::kPost));
  Record sale = Document({{table, 2}});
  auto id = Save("Реализация", sale, Posting::kPost);
  ASSERT_TRUE(id);

  struct Case {
    std::string name;
    Posting posting;
  } cases[] = {{"a posted document posted again with more than the stock", Posting::kPost},
               {"an unposted document posted with more than the stock", Posting::kPost}};
  for (const auto& c : cases) {
    Record before = Stored("Реализация", *id);
    Record changed = Document({{table, 9}});
    changed["id"] = Value(*id);
    changed["Сумма"] = Value(999.0);
    auto refused = Save("Реализация", changed, c.posting);
    ASSERT_FALSE(refused) << c.name;
    EXPECT_THAT(refused.error().message, HasSubstr("Ошибка проведения: Недостаточно остатка 'Стол'")) << c.name;
    Record after = Stored("Реализация", *id);
    EXPECT_EQ(after, before) << c.name;  // content, rows and posted flag as they were
    EXPECT_THAT(Violations(), IsEmpty()) << c.name;
    // Unpost it for the second case.
    Record unposted = Stored("Реализация", *id);
    ASSERT_TRUE(Save("Реализация", unposted, Posting::kUnpost));
  }
}

TEST_F(DocumentUnitTest, ASaveWhoseRowsCannotBeWrittenWritesNothing) {
  Record first = Document({{table, 1}});
  auto id = Save("Поступление", first, Posting::kUnpost);
  ASSERT_TRUE(id) << id.error().message;
  const Record before = Stored("Поступление", *id);
  // The header is written before the rows; a row with a column the part does not have fails
  // after it, and the whole save must go with it.
  Record bad_row = Document({{table, 2}});
  bad_row["Товары"].AsList().front().AsRecord()["Нет"] = Value("x");
  struct Case {
    std::string name;
    Value id;
    bool in_transaction;  // inside a transaction that goes on and commits (an import)
  } cases[] = {{"a new document", Value(), false},
               {"a stored document", Value(*id), false},
               {"a new document inside a transaction", Value(), true},
               {"a stored document inside a transaction", Value(*id), true}};
  for (const auto& c : cases) {
    Record changed = bad_row;
    changed["Товары"] = Value(ValueList(bad_row["Товары"].AsList()));
    if (!c.id.IsNull()) changed["id"] = c.id;
    changed["Сумма"] = Value(777.0);
    Result<int64_t> refused = Fail("не сохранялось");
    if (c.in_transaction)
      ASSERT_TRUE(storage::WithTransaction([&]() -> Status {
        refused = Save("Поступление", changed, Posting::kUnpost);
        return Ok();
      }));
    else
      refused = Save("Поступление", changed, Posting::kUnpost);
    ASSERT_FALSE(refused) << c.name;
    EXPECT_THAT(refused.error().message, HasSubstr("ошибка сохранения табличной части Товары")) << c.name;
    EXPECT_EQ(Stored("Поступление", *id), before) << c.name;
    EXPECT_EQ(Select("SELECT id FROM \"Поступление\"").size(), 1u) << c.name;
  }
  // Nothing of the refused saves is left, not even a used id or number.
  Record next = Document({{table, 3}});
  auto next_id = Save("Поступление", next, Posting::kUnpost);
  ASSERT_TRUE(next_id) << next_id.error().message;
  EXPECT_EQ(*next_id, *id + 1);
  EXPECT_EQ(Get(next, "Номер"), Value("П-0002"));
}

TEST_F(DocumentUnitTest, PostingSeesTheRecordAsSaved) {
  Record record = Document({{table, 3}});
  auto id = Save("Поступление", record, Posting::kPost);
  ASSERT_TRUE(id) << id.error().message;
  // The caller's record is the saved one: id, generated number, stored date.
  EXPECT_EQ(Get(record, "id"), Value(*id));
  EXPECT_EQ(Get(record, "Номер"), Value("П-0001"));
  EXPECT_EQ(Get(record, "Дата"), Value("2026-12-15 08:13:00"));
  for (const char* journal : {"Журнал_ОстаткиТоваров", "Журнал_Хозрасчетный"}) {
    for (const auto& row : Select(fmt::format("SELECT * FROM \"{}\"", journal))) {
      EXPECT_EQ(ToText(Get(row, "Документ")), "Поступление № П-0001 от 2026-12-15 08:13") << journal;
      EXPECT_EQ(ToText(Get(row, "Дата")).substr(0, 16), "2026-12-15 08:13") << journal;
    }
  }
}

TEST_F(DocumentUnitTest, AMovementKeepsANameThatLooksLikeAnId) {
  int64_t bolt = MustSave("Номенклатура", {{"Наименование", Value("Болт")}});
  int64_t named_two = MustSave("Номенклатура", {{"Наименование", Value("2")}});
  ASSERT_EQ(bolt, 2);  // «2» names another record than the one with id 2
  auto receipt = Save("Поступление", Document({{named_two, 4}}), Posting::kPost);
  ASSERT_TRUE(receipt);
  EXPECT_EQ(Stock("Поступление", *receipt), (std::vector<std::string>{"1 2 4"}));
  auto never_received = Save("Реализация", Document({{bolt, 1}}), Posting::kPost);
  ASSERT_FALSE(never_received);
  EXPECT_THAT(never_received.error().message, HasSubstr("'Болт' на складе: имеется 0"));
  EXPECT_TRUE(Save("Реализация", Document({{named_two, 4}}), Posting::kPost));
  EXPECT_THAT(Violations(), IsEmpty());
}

TEST_F(DocumentUnitTest, StockControlChecksTheDimensionsTheMovementWrites) {
  ASSERT_TRUE(Save("Поступление", Document({{table, 5}}), Posting::kPost));
  struct Case {
    std::string name;
    Value store;
    double quantity;
    std::string error;  // empty: posted
  } cases[] = {
      {"empty warehouse, more than the whole stock", Value(""), 8,
       "Недостаточно остатка 'Стол' на складе: имеется 0, требуется 8, не хватает 8 (не заполнено: Склад)"},
      {"empty warehouse, less than the stock", Value(""), 1,
       "Недостаточно остатка 'Стол' на складе: имеется 0, требуется 1, не хватает 1 (не заполнено: Склад)"},
      {"the warehouse that holds it", Value(store), 5, ""},
  };
  for (const auto& c : cases) {
    auto saved = Save("Реализация", Document({{table, c.quantity}}, c.store), Posting::kPost);
    if (c.error.empty()) {
      EXPECT_TRUE(saved) << c.name << ": " << saved.error().message;
    } else {
      ASSERT_FALSE(saved) << c.name;
      EXPECT_EQ(saved.error().message, "Ошибка проведения: " + c.error) << c.name;
    }
  }
  EXPECT_THAT(Violations(), IsEmpty());
}

TEST_F(DocumentUnitTest, QuantitiesAreComparedAsStoredNotAsBinaryReals) {
  ASSERT_TRUE(Save("Поступление", Document({{table, 0.3}}), Posting::kPost));
  for (int i = 0; i < 3; ++i) {
    auto sale = Save("Реализация", Document({{table, 0.1}}), Posting::kPost);
    EXPECT_TRUE(sale) << i << ": " << sale.error().message;
  }
  auto refused = Save("Реализация", Document({{table, 0.1}}), Posting::kPost);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "Ошибка проведения: Недостаточно остатка 'Стол' на складе: имеется 0, требуется 0.1, не хватает 0.1");
}

TEST_F(DocumentUnitTest, NumbersAreUniquePerObject) {
  // Two forms showed the same preview number; both saves send it.
  Record first = Document({});
  first["Номер"] = Value("П-0001");
  Record second = first;
  ASSERT_TRUE(Save("Поступление", first, Posting::kUnpost));
  ASSERT_TRUE(Save("Поступление", second, Posting::kUnpost));
  EXPECT_EQ(Get(first, "Номер"), Value("П-0001"));
  EXPECT_EQ(Get(second, "Номер"), Value("П-0002"));

  // A typed number too long to be a counter does not restart the numbering.
  Record typed = Document({});
  typed["Номер"] = Value("П-99999999999999999999");
  ASSERT_TRUE(Save("Поступление", typed, Posting::kUnpost));
  Record next = Document({});
  ASSERT_TRUE(Save("Поступление", next, Posting::kUnpost));
  EXPECT_EQ(Get(next, "Номер"), Value("П-0003"));

  // An existing document may not take another's number.
  Record renamed = Stored("Поступление", storage::ConvertID(Get(second, "id")));
  renamed["Номер"] = Value("П-0001");
  auto refused = Save("Поступление", renamed, Posting::kUnpost);
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message, HasSubstr("номер «П-0001» уже есть у другой записи Поступление"));

  // The database itself refuses a repeat, whoever writes it.
  EXPECT_FALSE(storage::Exec("INSERT INTO \"Поступление\" (\"Номер\") VALUES ('П-0001')", {}));
  EXPECT_THAT(Violations(), IsEmpty());
}

TEST_F(DocumentUnitTest, OutgoingRequestsOfTheRulesAreRefusedInsideTheUnit) {
  auto sale = Metadata("Реализация");
  sale.Rules.push_back(Rule("ПРИ_ПРОВЕДЕНИИ", {Calc("ответ", "HTTP_ЗАПРОС(\"GET\", \"http://127.0.0.1:9/\")")}));
  ASSERT_TRUE(Save("Поступление", Document({{table, 5}}), Posting::kPost));
  Record record = Document({{table, 1}});
  testing::internal::CaptureStdout();
  auto refused = SaveDocument(sale, record, DocumentSave::With(Posting::kPost));
  testing::internal::GetCapturedStdout();
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message, HasSubstr("HTTP_ЗАПРОС не выполняется во время записи или проведения"));
  EXPECT_THAT(Select("SELECT * FROM \"Реализация\""), IsEmpty());
  EXPECT_THAT(Violations(), IsEmpty());
}

TEST_F(DocumentUnitTest, MovementStatementsBelongToTheDocument) {
  Record record = Document({{table, 5}});
  auto id = Save("Поступление", record, Posting::kPost);
  ASSERT_TRUE(id);
  ASSERT_TRUE(Save("Поступление", record, Posting::kPost));  // re-posted: replaced, not added
  ASSERT_TRUE(Save("Поступление", record, Posting::kKeep));   // a posted document saved as such is re-posted
  EXPECT_THAT(Violations(), IsEmpty());
  testing::internal::CaptureStdout();
  ASSERT_TRUE(UnpostDocument(Metadata("Поступление"), Value(*id), "tester"));
  testing::internal::GetCapturedStdout();
  EXPECT_THAT(Select("SELECT * FROM \"Журнал_Хозрасчетный\""), IsEmpty());
  EXPECT_THAT(Violations(), IsEmpty());
}

TEST_F(DocumentUnitTest, APostedDocumentIsNotDeletedAndADeletedOneLeavesNoMovements) {
  auto id = Save("Поступление", Document({{table, 5}}), Posting::kPost);
  ASSERT_TRUE(id);
  testing::internal::CaptureStdout();
  auto refused = DeleteDocument(Metadata("Поступление"), Value(*id));
  ASSERT_TRUE(refused);
  EXPECT_FALSE(*refused);
  // A movement left behind by some earlier fault goes with the document.
  ASSERT_TRUE(UnpostDocument(Metadata("Поступление"), Value(*id), "tester"));
  ASSERT_TRUE(storage::Exec("INSERT INTO \"Журнал_ОстаткиТоваров\" (_type, parent_id, parent_type, \"Количество\") "
                            "VALUES (1, ?, 'Поступление', 1)",
                            {Value(*id)}));
  auto deleted = DeleteDocument(Metadata("Поступление"), Value(*id));
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(deleted);
  EXPECT_TRUE(*deleted);
  EXPECT_THAT(Violations(), IsEmpty());
}

// A read of the stored document that fails (here: its posted flag may not be read, while the
// document may still be written) refuses the save, the unposting and the deletion. Taken for
// "nothing stored", it let a plain save write a posted receipt as unposted with its movements
// kept, an unposting report success having done nothing, and a deletion leave the movements.
int DenyReadingThePostedFlag(void*, int action, const char* table, const char* column, const char*, const char*) {
  const bool posted_flag = action == SQLITE_READ && table && column && std::string(table) == "Поступление" &&
                           std::string(column) == "_posted";
  return posted_flag ? SQLITE_DENY : SQLITE_OK;
}

TEST_F(DocumentUnitTest, AFailedReadOfTheStoredDocumentRefusesTheWork) {
  auto id = Save("Поступление", Document({{table, 5}}), Posting::kPost);
  ASSERT_TRUE(id);
  const Record before = Stored("Поступление", *id);
  const std::vector<std::string> movements = Stock("Поступление", *id);
  ASSERT_THAT(movements, Contains("1 Стол 5"));

  // Runs inside the unit's transaction, before it reads the document: its connection stops
  // allowing the read until the work is over.
  sqlite3* unit_connection = nullptr;
  auto fail_reads = [&]() -> Status {
    storage::ReadScope scope;
    if (auto opened = scope.Open(); !opened) return opened;
    unit_connection = scope.conn().handle();
    sqlite3_set_authorizer(unit_connection, DenyReadingThePostedFlag, nullptr);
    return Ok();
  };
  struct Case {
    std::string name;
    std::function<Status()> work;
  } cases[] = {
      {"a save that keeps the posting",
       [&]() -> Status {
         Record record = before;
         DocumentSave how = DocumentSave::With(Posting::kKeep);
         how.prepare = [&](Record&) { return fail_reads(); };
         auto saved = SaveDocument(Metadata("Поступление"), record, how);
         if (!saved) return std::unexpected(saved.error());
         return Ok();
       }},
      {"an unposting", [&] { return UnpostDocument(Metadata("Поступление"), Value(*id), "tester", fail_reads); }},
      {"a deletion",
       [&]() -> Status {
         auto deleted = DeleteDocument(Metadata("Поступление"), Value(*id), fail_reads);
         if (!deleted) return std::unexpected(deleted.error());
         return Ok();
       }},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    Status done = c.work();
    testing::internal::GetCapturedStdout();
    ASSERT_NE(unit_connection, nullptr) << c.name;
    sqlite3_set_authorizer(unit_connection, nullptr, nullptr);
    unit_connection = nullptr;
    EXPECT_FALSE(done) << c.name;
    if (!done)
      EXPECT_THAT(done.error().message, HasSubstr(fmt::format("ошибка чтения объекта 'Поступление' с ID {}: ", *id)))
          << c.name;
    EXPECT_EQ(Stored("Поступление", *id), before) << c.name;
    EXPECT_EQ(Stock("Поступление", *id), movements) << c.name;
    EXPECT_THAT(Violations(), IsEmpty()) << c.name;
  }
}

// Taking an inflow back draws on the stock like an outflow: a receipt whose goods were sold
// may not be unposted, deleted with its movements, re-posted smaller or elsewhere, or emptied
// away with its list, when that leaves the sold stock below zero.
TEST_F(DocumentUnitTest, TakingBackAnInflowIsCheckedLikeAnOutflow) {
  const ObjectMetadata receipts = Metadata("Поступление");
  int64_t other_store = MustSave("Склады", {{"Наименование", Value("Дальний")}});
  int64_t other_item = MustSave("Номенклатура", {{"Наименование", Value("Стул")}});
  // Saves the receipt again with `quantity` of its item (or of another one), in `store_value`.
  auto resave = [&](Posting posting, double quantity, bool other = false, Value store_value = Value()) {
    return [=, this](int64_t id, int64_t item) -> Status {
      Record record = Document({{other ? other_item : item, quantity}}, store_value);
      record["id"] = Value(id);
      auto saved = Save("Поступление", record, posting);
      if (!saved) return std::unexpected(saved.error());
      return Ok();
    };
  };
  struct Case {
    std::string name;
    // Changes the receipt `id` of 5 (3 of them sold); the unit's result.
    std::function<Status(int64_t id, int64_t item)> change;
    std::string error;  // empty: allowed
  } cases[] = {
      // First, while the receipts of the other cases are not there yet.
      {"emptied with the whole list of receipts", [&](int64_t, int64_t) { return ClearDocuments(receipts); },
       "Недостаточно остатка '{item}' в регистре ОстаткиТоваров: изменение документа уменьшает остаток на 5, а имеется "
       "2; не хватает 3 (Склад: Основной, Товар: {item})"},
      {"unposted", [&](int64_t id, int64_t) { return UnpostDocument(receipts, Value(id), "tester"); },
       "Ошибка распроведения: Недостаточно остатка '{item}' в регистре ОстаткиТоваров: изменение документа уменьшает "
       "остаток на 5, а имеется 2; не хватает 3 (Склад: Основной, Товар: {item})"},
      {"saved unposted by the form", resave(Posting::kUnpost, 5),
       "Ошибка распроведения при записи: Недостаточно остатка '{item}' в регистре ОстаткиТоваров: изменение документа "
       "уменьшает остаток на 5, а имеется 2; не хватает 3 (Склад: Основной, Товар: {item})"},
      {"re-posted with fewer goods", resave(Posting::kPost, 2),
       "Ошибка проведения: Недостаточно остатка '{item}' в регистре ОстаткиТоваров: изменение документа уменьшает "
       "остаток на 3, а имеется 2; не хватает 1 (Склад: Основной, Товар: {item})"},
      {"re-saved by an import with fewer goods (re-posted)", resave(Posting::kKeep, 1),
       "Ошибка проведения: Недостаточно остатка '{item}' в регистре ОстаткиТоваров: изменение документа уменьшает "
       "остаток на 4, а имеется 2; не хватает 2 (Склад: Основной, Товар: {item})"},
      {"re-posted with another item", resave(Posting::kPost, 5, true),
       "Ошибка проведения: Недостаточно остатка '{item}' в регистре ОстаткиТоваров: изменение документа уменьшает "
       "остаток на 5, а имеется 2; не хватает 3 (Склад: Основной, Товар: {item})"},
      {"re-posted into another warehouse", resave(Posting::kPost, 5, false, Value(other_store)),
       "Ошибка проведения: Недостаточно остатка '{item}' в регистре ОстаткиТоваров: изменение документа уменьшает "
       "остаток на 5, а имеется 2; не хватает 3 (Склад: Основной, Товар: {item})"},
      {"re-posted with what was sold", resave(Posting::kPost, 3), ""},
      {"unposted while another receipt covers the sale",
       [&](int64_t id, int64_t item) -> Status {
         if (auto other = Save("Поступление", Document({{item, 3}}), Posting::kPost); !other)
           return std::unexpected(other.error());
         return UnpostDocument(receipts, Value(id), "tester");
       },
       ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string item_name = fmt::format("Товар{}", ++n);
    int64_t item = MustSave("Номенклатура", {{"Наименование", Value(item_name)}});
    auto receipt = Save("Поступление", Document({{item, 5}}), Posting::kPost);
    ASSERT_TRUE(receipt) << c.name << ": " << receipt.error().message;
    ASSERT_TRUE(Save("Реализация", Document({{item, 3}}), Posting::kPost)) << c.name;
    Record before = Stored("Поступление", *receipt);
    std::vector<std::string> stock_before = Stock("Поступление", *receipt);

    Status changed = c.change(*receipt, item);
    if (c.error.empty()) {
      EXPECT_TRUE(changed) << c.name << ": " << changed.error().message;
    } else {
      std::string expected = c.error;
      for (size_t at; (at = expected.find("{item}")) != std::string::npos;) expected.replace(at, 6, item_name);
      ASSERT_FALSE(changed) << c.name;
      EXPECT_EQ(changed.error().message, expected) << c.name;
      // Refused as a whole: the receipt, its rows and its movements as they were.
      EXPECT_EQ(Stored("Поступление", *receipt), before) << c.name;
      EXPECT_EQ(Stock("Поступление", *receipt), stock_before) << c.name;
    }
    EXPECT_THAT(Violations(), IsEmpty()) << c.name;
  }
}

// Whatever changes the movements (posting, re-posting, ЗАПИСАТЬ in configured logic, a
// refused posting rolled back, unposting, deleting, emptying the list), the running totals
// that the stock check reads stay the sums over the movements (checked by Violations).
TEST_F(DocumentUnitTest, RunningTotalsFollowEveryChangeOfTheMovements) {
  int64_t other_store = MustSave("Склады", {{"Наименование", Value("Дальний")}});
  auto receipt = Save("Поступление", Document({{table, 5}}), Posting::kPost);
  ASSERT_TRUE(receipt);
  Record more = Document({{table, 8}});
  more["id"] = Value(*receipt);
  ASSERT_TRUE(Save("Поступление", more, Posting::kPost));
  EXPECT_THAT(Violations(), IsEmpty());
  ASSERT_TRUE(Save("Реализация", Document({{table, 2}}), Posting::kPost));
  EXPECT_FALSE(Save("Реализация", Document({{table, 7}}), Posting::kPost));  // 6 left: refused, rolled back
  EXPECT_THAT(Violations(), IsEmpty());

  // Configured logic saves a posted receipt into another warehouse: re-posted there. The
  // sale drew 2 of its 8 from the first warehouse, so this is refused and rolled back...
  context->SetVar("Номер", Value(*receipt));
  auto move_receipt = [&] {
    EXPECT_TRUE(HandleCalc(*context, Calc("Док", "ПРОЧИТАТЬ(Поступление, Номер)")));
    EXPECT_TRUE(HandleCalc(*context, Calc("Док.Склад", std::to_string(other_store))));
    testing::internal::CaptureStdout();
    auto saved = evaluateMathExpression(*context, "ЗАПИСАТЬ(Док)");
    testing::internal::GetCapturedStdout();
    return saved;
  };
  auto refused = move_receipt();
  EXPECT_FALSE(refused);
  EXPECT_THAT(Violations(), IsEmpty());
  // ...and allowed once a second receipt covers the sale.
  ASSERT_TRUE(Save("Поступление", Document({{table, 2}}), Posting::kPost));
  auto moved = move_receipt();
  ASSERT_TRUE(moved) << moved.error().message;
  EXPECT_EQ(Stock("Поступление", *receipt), (std::vector<std::string>{"1 Стол 8"}));
  EXPECT_EQ(storage::GetMovementBalance("ОстаткиТоваров", "Количество", {{"Склад", Value("Дальний")}, {"Товар", Value("Стол")}}),
            8);
  EXPECT_THAT(Violations(), IsEmpty());

  testing::internal::CaptureStdout();
  ASSERT_TRUE(UnpostDocument(Metadata("Поступление"), Value(*receipt), "tester"));
  auto deleted = DeleteDocument(Metadata("Поступление"), Value(*receipt));
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(deleted);
  EXPECT_TRUE(*deleted);
  EXPECT_THAT(Violations(), IsEmpty());
  ASSERT_TRUE(storage::WithTransaction([&] { return ClearDocuments(Metadata("Реализация")); }));
  EXPECT_THAT(Violations(), IsEmpty());
  EXPECT_EQ(storage::GetMovementBalance("ОстаткиТоваров", "Количество", {{"Склад", Value("Основной")}, {"Товар", Value("Стол")}}),
            2);
}

// Many threads save, post, unpost and delete the same few documents at once; whatever
// order they land in, the promise holds after every step.
TEST_F(DocumentUnitTest, ConcurrentChangesOfOneDocumentKeepThePromise) {
  ASSERT_TRUE(Save("Поступление", Document({{table, 20}}), Posting::kPost));
  auto sale = Save("Реализация", Document({{table, 1}}), Posting::kUnpost);
  ASSERT_TRUE(sale);
  const ObjectMetadata meta = Metadata("Реализация");
  testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(t);
      for (int i = 0; i < 40; ++i) {
        Record record = Document({{table, double(1 + random() % 4)}, {table, double(random() % 3)}});
        record["id"] = Value(*sale);
        switch (random() % 5) {
          case 0: (void)SaveDocument(meta, record, DocumentSave::With(Posting::kUnpost)); break;
          case 1:
          case 2: (void)SaveDocument(meta, record, DocumentSave::With(Posting::kPost)); break;
          case 3: (void)UnpostDocument(meta, Value(*sale), "tester"); break;
          case 4: (void)DeleteDocument(meta, Value(*sale)); break;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  testing::internal::GetCapturedStdout();
  EXPECT_THAT(Violations(), IsEmpty());
}

// Copies made again and again while threads post, repost and unpost documents: each copy
// opens, passes the integrity check and holds every posted document with exactly its
// movements (and running totals that are their sums), whatever moment it was taken at.
TEST_F(DocumentUnitTest, ABackupTakenWhilePostingsRunHoldsEachPostedDocumentWithExactlyItsMovements) {
  ASSERT_TRUE(Save("Поступление", Document({{table, 1000}}), Posting::kPost));
  const ObjectMetadata receipt = Metadata("Поступление"), sale = Metadata("Реализация");
  auto posted = [] {
    auto rows = Select("SELECT (SELECT COUNT(*) FROM \"Поступление\" WHERE _posted = 1) + "
                       "(SELECT COUNT(*) FROM \"Реализация\" WHERE _posted = 1) AS n");
    return rows.empty() ? -1 : Get(rows[0], "n").AsInt();
  };
  const int64_t before = posted();
  std::atomic<int> copies_made = 0, posters_running = 3;
  std::vector<std::string> copies;
  testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(t);
      std::vector<int64_t> mine;
      // Until enough copies were taken in the middle of the postings.
      for (int i = 0; i < 30 || copies_made < 5; ++i) {
        const ObjectMetadata& meta = random() % 3 ? receipt : sale;
        Record record = Document({{table, double(1 + random() % 5)}, {table, double(1 + random() % 3)}});
        switch (random() % 4) {
          case 0:
          case 1:
            if (auto id = SaveDocument(meta, record, DocumentSave::With(Posting::kPost)))
              mine.push_back(*id);
            break;
          case 2:  // an earlier one posted again with other rows
            if (mine.empty() || meta.Name != receipt.Name) break;
            record["id"] = Value(mine[random() % mine.size()]);
            (void)SaveDocument(receipt, record, DocumentSave::With(Posting::kPost));
            break;
          case 3:
            if (!mine.empty()) (void)UnpostDocument(receipt, Value(mine[random() % mine.size()]), "tester");
            break;
        }
      }
      --posters_running;
    });
  }
  threads.emplace_back([&] {
    while (posters_running > 0) {
      auto made = storage::CreateBackup(storage::kBackupManual);
      if (!made) ADD_FAILURE() << made.error().message;
      if (!made) break;
      copies.push_back(made->name);
      ++copies_made;
    }
  });
  for (auto& thread : threads) thread.join();
  testing::internal::GetCapturedStdout();
  const int64_t after = posted();
  EXPECT_THAT(Violations(), IsEmpty());
  const std::filesystem::path folder = storage::BackupFolder();
  ASSERT_GE(copies.size(), 5u);

  auto integrity = [](const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(Utf8FromPath(file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      result.clear();
      (void)sqlite3_exec(db, "PRAGMA integrity_check",
                         [](void* out, int, char** values, char**) {
                           *static_cast<std::string*>(out) += values[0] ? values[0] : "";
                           return 0;
                         },
                         &result, nullptr);
    }
    sqlite3_close(db);
    return result;
  };
  auto open = [](const std::filesystem::path& file) {
    storage::Disconnect();
    testing::internal::CaptureStdout();
    auto connected = storage::Connect(Utf8FromPath(file));
    testing::internal::GetCapturedStdout();
    return static_cast<bool>(connected);
  };
  int taken_midway = 0;
  for (const auto& name : copies) {
    EXPECT_EQ(integrity(folder / name), "ok") << name;
    ASSERT_TRUE(open(folder / name)) << name;
    EXPECT_THAT(Violations(), IsEmpty()) << name;
    const int64_t in_copy = posted();
    EXPECT_GE(in_copy, before) << name;
    if (in_copy > before && in_copy != after) ++taken_midway;
  }
  EXPECT_GT(taken_midway, 0) << "no copy was taken while documents were being posted";

  // A copy missing one movement of a posted document is caught.
  const std::filesystem::path damaged = folder / copies.back();
  storage::Disconnect();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Utf8FromPath(damaged).c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "DELETE FROM \"Журнал_ОстаткиТоваров\" WHERE id = (SELECT MAX(id) FROM "
                         "\"Журнал_ОстаткиТоваров\")",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  ASSERT_TRUE(open(damaged));
  EXPECT_THAT(Violations(), Contains(HasSubstr("missing movement")));
}

TEST(SelfContainingValue, IsWrittenAsTextAndJsonWithoutEndlessRecursion) {
  Value data(Record{{"Имя", Value("x")}});
  data.AsRecord()["Сам"] = data;
  Value list(ValueList{Value(1)});
  list.AsList().push_back(list);
  EXPECT_EQ(ToText(data), "map[Имя:x Сам:<цикл>]");
  EXPECT_EQ(ToJson(data), "{\"Имя\":\"x\",\"Сам\":\"\\u003cцикл\\u003e\"}");
  EXPECT_EQ(ToText(list), "[1 <цикл>]");
  EXPECT_TRUE(data == data);
  data.AsRecord().erase("Сам");  // breaks the cycle so the test frees it
  list.AsList().pop_back();
}

}  // namespace
}  // namespace vorn::test
