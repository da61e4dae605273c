/*
 * Drives document posting against a real database: ExecutePosting, ExecuteUnposting,
 * HandleMovement and the mapping resolvers run with the registered or locally changed metadata of
 * the receipt and sale documents. SetUp saves two items, a store and a supplier. Line and Document
 * turn their ids into document records, Post runs a posting with stdout captured into output, and
 * Stock and Balance read the stock register back. The tests check the movements written, the
 * balance control on outflows, that a refused or failing posting leaves earlier movements
 * untouched, the values mappings resolve to, and that concurrent sales are serialised.
 */
#include "engine/posting.h"

#include <gmock/gmock.h>

#include <atomic>
#include <latch>
#include <thread>

#include <fmt/format.h>

#include "core/unicode.h"
#include "database_fixture.h"
#include "engine/procedure.h"

namespace vorn::test {
namespace {

using ::testing::HasSubstr;

class PostingTest : public DatabaseTest {
 protected:
  // The saved ids feed Line and Document, while the register stores names, which is why Stock and
  // Balance speak of "Стол" and "Основной" rather than of ids.
  void SetUp() override {
    DatabaseTest::SetUp();
    table = MustSave("Номенклатура", {{"Наименование", Value("Стол")}});
    chair = MustSave("Номенклатура", {{"Наименование", Value("Стул")}});
    store = MustSave("Склады", {{"Наименование", Value("Основной")}});
    supplier = MustSave("Контрагенты", {{"Наименование", Value("ООО Ромашка")}});
  }

  // One row of the "Товары" table part: an item id and its quantity.
  static Record Line(int64_t item, double quantity) {
    return {{"Товар", Value(item)}, {"Количество", Value(quantity)}};
  }
  // The id is also the number, padded to six digits (12 gives "000012"). The date, store, supplier
  // and sum of 1500 are fixed, so every document differs only in its id and rows.
  Record Document(int64_t id, std::vector<Record> lines) const {
    return {{"id", Value(id)},
            {"Номер", Value(fmt::format("{:06}", id))},
            {"Дата", Value("2024-05-01 10:30:00")},
            {"Склад", Value(store)},
            {"Поставщик", Value(supplier)},
            {"Сумма", Value(1500.0)},
            {"Товары", Rows(std::move(lines))}};
  }
  // Looks the metadata up by name, so the document posts with its configured movement rules.
  Status Post(const std::string& document, const Record& data) { return Post(Metadata(document), data); }
  // Stdout is captured around the posting so that tests can match the engine's log lines. Each
  // call overwrites output, so a check sees only the latest posting.
  Status Post(const ObjectMetadata& document, const Record& data) {
    ::testing::internal::CaptureStdout();
    auto posted = ExecutePosting(data, document);
    output = ::testing::internal::GetCapturedStdout();
    return posted;
  }
  // The stock movements as "type item quantity" lines, in the order they were written.
  std::vector<std::string> Stock(const std::string& document = "") {
    std::vector<std::string> lines;
    // parent_type is the name of the document type that wrote the movement, so "Реализация" keeps
    // only the sales' rows.
    std::string where = document.empty() ? "" : " WHERE parent_type = '" + document + "'";
    // Ordering by id gives write order. The type column shows 1 for an inflow and -1 for an
    // outflow, as the expected lines show.
    for (const auto& row : Select("SELECT * FROM \"Журнал_ОстаткиТоваров\"" + where + " ORDER BY id"))
      lines.push_back(ToText(Get(row, "_type")) + " " + ToText(Get(row, "Товар")) + " " + ToText(Get(row, "Количество")));
    return lines;
  }
  // Sums Количество over the main store and the named item, the same dimensions the sale's balance
  // check uses.
  double Balance(const std::string& item) {
    return storage::GetJournalBalance("ОстаткиТоваров", "Количество", {{"Склад", Value("Основной")}, {"Товар", Value(item)}});
  }

  // Ids of the records saved in SetUp.
  int64_t table = 0, chair = 0, store = 0, supplier = 0;
  // Stdout of the latest Post.
  std::string output;
};

// The receipt brings 5 tables and 2 chairs. Selling 2 tables is checked against 5 and leaves 3.
TEST_F(PostingTest, ReceiptThenSaleWithBalanceControl) {
  ASSERT_TRUE(Post("Поступление", Document(1, {Line(table, 5), Line(chair, 2)})));
  EXPECT_EQ(Stock(), (std::vector<std::string>{"1 Стол 5", "1 Стул 2"}));
  ASSERT_TRUE(Post("Реализация", Document(1, {Line(table, 2)})));
  EXPECT_EQ(Balance("Стол"), 3);
  EXPECT_THAT(output, HasSubstr("[Engine] Проверка остатков 'ОстаткиТоваров' (Ресурс: Количество). Требуется: 2, "
                                "Имеется: 5. Измерения: map[Склад:Основной Товар:Стол]\n"));

  // Two rows of 3 against a stock of 3: the first fits, the second does not.
  auto refused = Post("Реализация", Document(2, {Line(table, 2), Line(table, 3)}));
  // A refusal is an error result, not an exception.
  ASSERT_FALSE(refused);
  // "имеется 1" is the stock of 3 less the 2 planned by the first row of the same document, so
  // rows already planned count against later ones. 3 required minus 1 available gives 2 short.
  EXPECT_EQ(refused.error().message, "Недостаточно остатка 'Стол' на складе: имеется 1, требуется 3, не хватает 2");
  // The bracketed pair fits rule 0 and its second row, the one that was refused.
  EXPECT_THAT(output, HasSubstr("[Engine] [0][1] Отказ в проведении: Нехватка остатка\n"));
  // The refused document wrote nothing, not even the row that fitted.
  EXPECT_EQ(Stock("Реализация"), (std::vector<std::string>{"-1 Стол 2"}));
  // Still 5 received minus 2 sold.
  EXPECT_EQ(Balance("Стол"), 3);
}

// Documents with the same type and id are one document posted again.
TEST_F(PostingTest, RepostingReplacesTheMovementsAndAFailureKeepsThePreviousOnes) {
  ASSERT_TRUE(Post("Поступление", Document(1, {Line(table, 5)})));
  // Two rows of 1 for document 7. They are replaced below, not added to.
  ASSERT_TRUE(Post("Реализация", Document(7, {Line(table, 1), Line(table, 1)})));
  // Reposting with one row of 4 leaves only that row, as the next line shows.
  ASSERT_TRUE(Post("Реализация", Document(7, {Line(table, 4)})));
  EXPECT_EQ(Stock("Реализация"), (std::vector<std::string>{"-1 Стол 4"}));

  // Posting it again for more than the stock holds fails and leaves the movements of the
  // last successful posting exactly as they were.
  auto refused = Post("Реализация", Document(7, {Line(table, 6)}));
  ASSERT_FALSE(refused);
  // "имеется 5" is the balance of 1 plus the 4 this document already took: its own earlier
  // movements do not count against it. 6 required minus 5 gives 1 short.
  EXPECT_EQ(refused.error().message, "Недостаточно остатка 'Стол' на складе: имеется 5, требуется 6, не хватает 1");
  EXPECT_EQ(Stock("Реализация"), (std::vector<std::string>{"-1 Стол 4"}));
  // 5 received minus the 4 of the kept posting.
  EXPECT_EQ(Balance("Стол"), 1);
}

// Document 1 is posted once and then reposted with a rule that cannot be written.
TEST_F(PostingTest, AStorageErrorRollsThePostingBack) {
  ASSERT_TRUE(Post("Поступление", Document(1, {Line(table, 5)})));
  auto receipt = Metadata("Поступление");
  // The appended rule comes last and maps a column the journal lacks, so its write fails after the
  // earlier rules have planned their rows.
  receipt.Movements.push_back(Movement("ОстаткиТоваров", "ПРИХОД", {{"НетТакойКолонки", "1"}}));
  ::testing::internal::CaptureStdout();
  // The reposting of 9 tables would replace the earlier 5.
  auto failed = ExecutePosting(Document(1, {Line(table, 9)}), receipt);
  ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(failed);
  // Neither the row of 9 nor the removal of the earlier posting's row survived the failure.
  EXPECT_EQ(Stock(), (std::vector<std::string>{"1 Стол 5"}));
}

// A date typed as «01.05.2024 10:30» is written to the register in its stored form; a balance,
// the one an outflow is checked against too, is read for that same stored form.
TEST_F(PostingTest, ADateDimensionIsCheckedAsTheMovementsStoreIt) {
  // A register with a date-time dimension, to compare the typed and stored forms of a date.
  auto batches = Object("Партии", object_type::kRegister,
                        {Dimension("Товар"), Dimension("Партия", data_type::kDateTime), Resource("Количество"),
                         Field("Дата", data_type::kDateTime), Field("Документ", data_type::kString)});
  // Makes outflows from this register go through the balance check.
  batches.ForbiddenNegative = true;
  // Define makes the new register known before the documents write to it.
  Define({batches});
  auto receipt = Metadata("Поступление");
  auto sale = Metadata("Реализация");
  // The batch comes from the document's Дата, while item and quantity come from each row of
  // Товары.
  const std::map<std::string, std::string> mappings{
      {"Товар", "Товары.Товар"}, {"Партия", "Дата"}, {"Количество", "Товары.Количество"}};
  // Each document gets only this one rule, so the stock register is not written here.
  receipt.Movements = {Movement("Партии", "ПРИХОД", mappings)};
  sale.Movements = {Movement("Партии", "РАСХОД", mappings)};
  Record data = Document(1, {Line(table, 5)});
  // The typed form differs from the "2024-05-01 10:30:00" that Document sets.
  data["Дата"] = Value("01.05.2024 10:30");
  auto received = Post(receipt, data);
  ASSERT_TRUE(received) << received.error().message;
  // The same document record, now with a row of 2, is posted as a sale.
  data["Товары"] = Rows({Line(table, 2)});
  auto sold = Post(sale, data);
  ASSERT_TRUE(sold) << sold.error().message;
  // The log prints the dimensions as typed, while the check found the 5 received under the stored
  // form.
  EXPECT_THAT(output, HasSubstr("Требуется: 2, Имеется: 5. Измерения: map[Партия:01.05.2024 10:30 Товар:Стол]"));
  // A balance asked for by the date as typed or as stored.
  for (const char* batch : {"01.05.2024 10:30", "2024-05-01 10:30:00"})
    EXPECT_EQ(storage::GetJournalBalance("Партии", "Количество", {{"Товар", Value("Стол")}, {"Партия", Value(batch)}}), 3)
        << batch;
}

// Two receipts, so that removing one can be told apart from removing all.
TEST_F(PostingTest, UnpostingRemovesTheDocumentsMovementsOnly) {
  ASSERT_TRUE(Post("Поступление", Document(1, {Line(table, 5)})));
  ASSERT_TRUE(Post("Поступление", Document(2, {Line(chair, 1)})));
  ::testing::internal::CaptureStdout();
  // Only the id is needed to unpost, so the document is passed with no rows.
  EXPECT_TRUE(ExecuteUnposting(Document(1, {}), Metadata("Поступление")));
  // An empty record still reports success.
  EXPECT_TRUE(ExecuteUnposting(Record{}, Metadata("Поступление")));  // no id: nothing to do
  // The log of both calls is kept for the check below.
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(Stock(), (std::vector<std::string>{"1 Стул 1"}));
  // The accounting journal also keeps only document 2's entry, so unposting cleared both journals
  // the receipt writes.
  EXPECT_EQ(Select("SELECT * FROM \"Журнал_Хозрасчетный\"").size(), 1u);
  EXPECT_THAT(out, HasSubstr("[Engine] Отмена проведения (распроведение): Поступление (id: 1)\n"));
}

// Each of these three ids fails the same way before anything is written.
TEST_F(PostingTest, DocumentWithoutIdIsRefused) {
  // No value, empty text and the text "0" all count as no id.
  for (const Value& id : {Value(), Value(""), Value("0")}) {
    Record data = Document(1, {Line(table, 1)});
    // Replaces the valid id that Document set.
    data["id"] = id;
    auto refused = Post("Поступление", data);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "попытка проведения документа без ID");
  }
  // None of the three refused postings wrote a movement.
  EXPECT_TRUE(Stock().empty());
}

// The receipt's second rule writes accounting entries. The loop checks that both ways of naming
// accounts give the same entry.
TEST_F(PostingTest, AccountingEntriesCarryAccountsAndSubcontos) {
  auto receipt = Metadata("Поступление");
  // The accounts written in the type text instead of the rule's account fields.
  receipt.Movements[1].DebitAccount.clear();
  receipt.Movements[1].CreditAccount.clear();
  receipt.Movements[1].Type = "Дебет 41 Кредит 60";
  // Both passes post document 3, so the second replaces the first pass's entry and one row remains
  // each time.
  for (const auto& object : {Metadata("Поступление"), receipt}) {
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(ExecutePosting(Document(3, {Line(table, 1)}), object));
    ::testing::internal::GetCapturedStdout();
    auto entries = Select("SELECT * FROM \"Журнал_Хозрасчетный\"");
    ASSERT_EQ(entries.size(), 1u);
    const Record& entry = entries[0];
    // Accounting entries carry type 0, unlike the ±1 of stock movements.
    EXPECT_EQ(Get(entry, "_type"), Value(int64_t{0}));
    EXPECT_EQ(Get(entry, "debit_acc"), Value("41"));
    EXPECT_EQ(Get(entry, "credit_acc"), Value("60"));
    EXPECT_EQ(Get(entry, "Сумма"), Value(1500.0));
    // The supplier's name, not its id.
    EXPECT_EQ(Get(entry, "СубконтоДт1"), Value("ООО Ромашка"));
    EXPECT_EQ(Get(entry, "Содержание"), Value("Поступление товаров"));
    EXPECT_EQ(Get(entry, "parent_type"), Value("Поступление"));
    // The id is stored as a number.
    EXPECT_EQ(Get(entry, "parent_id"), Value(int64_t{3}));
  }
}

// This journal declares the account columns itself, so the rule's accounts and any mapping of them
// must not both be written.
TEST_F(PostingTest, AJournalThatDeclaresItsAccountsGetsThemOnce) {
  Define({Object("Проводки", object_type::kAccJournal,
                 {Field("Дата", data_type::kDateTime), Field("Документ", data_type::kString), Dimension("debit_acc"),
                  Dimension("credit_acc"), Resource("Сумма")})});
  // The rule's accounts, unless a mapping names the column itself (in whatever letters).
  const struct {
    std::map<std::string, std::string> mappings;
    std::string accounts;
  } cases[] = {
      {{{"Сумма", "Сумма"}}, "41/60"},
      {{{"Сумма", "Сумма"}, {"debit_acc", "'10'"}}, "10/60"},
      {{{"Сумма", "Сумма"}, {"DEBIT_ACC", "'10'"}, {"Credit_Acc", "'62'"}}, "10/62"},
  };
  // Each case posts a new id, so its entry is selected by parent_id alone.
  int64_t id = 0;
  // Expected: 41/60 from the rule alone, 10/60 when the debit column is mapped, 10/62 when both
  // are mapped in other letter cases.
  for (const auto& c : cases) {
    auto receipt = Metadata("Поступление");
    receipt.Movements = {Movement("Проводки", "ПРОВОДКА", c.mappings)};
    receipt.Movements[0].DebitAccount = "41";
    receipt.Movements[0].CreditAccount = "60";
    ::testing::internal::CaptureStdout();
    // No rows are needed, as every mapping here reads the document itself.
    auto posted = ExecutePosting(Document(++id, {}), receipt);
    std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(posted) << posted.error().message;
    auto entries = Select("SELECT * FROM \"Журнал_Проводки\" WHERE parent_id = " + std::to_string(id));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(ToText(Get(entries[0], "debit_acc")) + "/" + ToText(Get(entries[0], "credit_acc")), c.accounts);
    EXPECT_EQ(Get(entries[0], "Сумма"), Value(1500.0));
    // The record written holds each account once.
    std::string written = ToLower(out.substr(out.find("Данные для записи")));
    EXPECT_EQ(written.find("debit_acc:"), written.rfind("debit_acc:")) << written;
    EXPECT_EQ(written.find("credit_acc:"), written.rfind("credit_acc:")) << written;
  }
}

// Checks the texts made from the document's name, number and date.
TEST_F(PostingTest, DocumentAndPresentationTexts) {
  auto sale = Metadata("Реализация");
  // The changed name, not the type's registered one, appears in the texts below.
  sale.Name = "Накладная";
  sale.Movements = {Movement("ОстаткиТоваров", "ПРИХОД",
                             {{"Комментарий", "Представление"}, {"Товар", "Товары.Товар"}, {"Количество", "Товары.Количество"}})};
  // Number "000012" with the fixed date.
  Record data = Document(12, {Line(table, 1)});
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(ExecutePosting(data, sale));
  ::testing::internal::GetCapturedStdout();
  auto rows = Select("SELECT * FROM \"Журнал_ОстаткиТоваров\"");
  ASSERT_EQ(rows.size(), 1u);
  // The document text shows the stored date up to minutes.
  EXPECT_EQ(Get(rows[0], "Документ"), Value("Накладная № 000012 от 2024-05-01 10:30"));
  // Представление resolves to the date in day.month.year form.
  EXPECT_EQ(Get(rows[0], "Комментарий"), Value("Накладная № 000012 от 01.05.2024 10:30"));
  // The movement's own date keeps the full stored form.
  EXPECT_EQ(Get(rows[0], "Дата"), Value("2024-05-01 10:30:00"));
}

// Each source text is resolved against document 5 and a current row holding 2.5 chairs.
TEST_F(PostingTest, MappingSources) {
  Record data = Document(5, {});
  // Passed as the current row, so "Товары.X" sources read from it.
  Record row = Line(chair, 2.5);
  // Expected, by source: quotes are stripped, an unknown bare word is its own text, a comma
  // decimal becomes a number, a store id resolves to the store's name, a missing field is empty,
  // "Склад.Представление" is the catalog name with the id, and "Представление" uses the typed date
  // form.
  const std::pair<const char*, Value> cases[] = {
      {"'в кавычках'", Value("в кавычках")},
      {"\"двойные\"", Value("двойные")},
      {"ПростоТекст", Value("ПростоТекст")},
      {"12,5", Value(12.5)},
      {"Склад", Value("Основной")},
      {"Сумма", Value(1500.0)},
      {"Номер", Value("000005")},
      {"_posted", Value()},
      {"Товары", Value("Товары")},  // a table part is no value
      {"Товары.Товар", Value("Стул")},
      {"Товары.Количество", Value(2.5)},
      {"Склад.Наименование", Value("Основной")},
      {"Склад.Представление", Value("Склады № 1")},
      {"Склад.Прочее", Value()},
      {"Представление", Value("Поступление № 000005 от 01.05.2024 10:30")},
  };
  for (const auto& [source, expected] : cases)
    EXPECT_EQ(ResolveMappingValue(source, "Поступление", data, &row), expected) << source;
  // A reference field resolves an id to the name, while a non-reference field or an unknown type
  // gives an empty value.
  EXPECT_EQ(resolveReferenceValue("Поступление", "Товар", Value(chair), ""), Value("Стул"));
  EXPECT_EQ(resolveReferenceValue("Поступление", "Сумма", Value(1.0), ""), Value());
  EXPECT_EQ(resolveReferenceValue("НетТакого", "Товар", Value(chair), ""), Value());
}

// The sale's first rule names no table part, so "Товары" must be taken from its "Товары.X"
// mappings.
TEST_F(PostingTest, TablePartIsFoundFromTheMappingsAndEmptyPartsWriteNothing) {
  auto sale = Metadata("Реализация");
  ASSERT_TRUE(sale.Movements[0].TablePart.empty());
  ASSERT_TRUE(Post("Поступление", Document(1, {Line(table, 5), Line(chair, 5)})));
  // One outflow per row, in row order.
  ASSERT_TRUE(Post("Реализация", Document(2, {Line(table, 1), Line(chair, 2)})));
  EXPECT_EQ(Stock("Реализация"), (std::vector<std::string>{"-1 Стол 1", "-1 Стул 2"}));
  // An empty table part is not an error: the posting succeeds with a warning and no movements.
  ASSERT_TRUE(Post("Реализация", Document(3, {})));
  EXPECT_THAT(output, HasSubstr("[Engine] [0] ВНИМАНИЕ: Табличная часть 'Товары' пуста. Движения созданы не будут!\n"));
  // Without the key, the posting still succeeds and logs the keys it found.
  Record without = Document(4, {});
  without.erase("Товары");
  ASSERT_TRUE(Post("Реализация", without));
  EXPECT_THAT(output, HasSubstr("[Engine] [0] ТАБЛИЧНАЯ ЧАСТЬ Товары НЕ НАЙДЕНА В ДАННЫХ ДОКУМЕНТА! Доступные ключи: ["));
}

TEST_F(PostingTest, AMissingJournalIsReportedAndItsWriteFails) {
  auto receipt = Metadata("Поступление");
  // A constant mapping and no table part, so the rule's only problem is the journal.
  receipt.Movements = {Movement("НетЖурнала", "РАСХОД", {{"Количество", "1"}})};
  ::testing::internal::CaptureStdout();
  auto failed = ExecutePosting(Document(1, {}), receipt);
  std::string out = ::testing::internal::GetCapturedStdout();
  // The log names the missing journal, and the posting fails.
  EXPECT_FALSE(failed);
  EXPECT_THAT(out, HasSubstr("[Engine] [0] КРИТИЧЕСКАЯ ОШИБКА: Журнал НетЖурнала не найден в реестре!\n"));
}

TEST_F(PostingTest, MovementStatementWritesForTheRunsRecord) {
  auto receipt = Metadata("Поступление");
  // The ДВИЖЕНИЕ statement writes one movement from inside running logic.
  LogicAction action = Statement("ДВИЖЕНИЕ");
  // A lowercase type is accepted, and the table part is given explicitly.
  action.Movement = Movement("ОстаткиТоваров", "приход",
                             {{"Склад", "Склад"}, {"Товар", "Товары.Товар"}, {"Количество", "Товары.Количество"}}, "Товары");
  Context document(receipt, "u", "r", GlobalRegistry());
  // In a document's run, the record is taken from the "data" variable.
  document.SetVar("data", Value(Document(9, {Line(table, 1), Line(chair, 1)})));
  // Stock filtered by "Поступление" shows parent_type comes from the context's metadata.
  ASSERT_TRUE(HandleMovement(document, action));
  EXPECT_EQ(Stock("Поступление"), (std::vector<std::string>{"1 Стол 1", "1 Стул 1"}));

  // Outside a document the run's variables make the record.
  Context procedure(Procedure("Пополнить", {}), "system", "admin", GlobalRegistry());
  procedure.SetVar("Склад", Value("Резервный"));
  procedure.SetVar("Товар", Value("Шкаф"));
  // No table part: each mapping reads a run variable or is a constant, giving one row.
  action.Movement = Movement("ОстаткиТоваров", "РАСХОД", {{"Склад", "Склад"}, {"Товар", "Товар"}, {"Количество", "3"}});
  ASSERT_TRUE(HandleMovement(procedure, action));
  auto rows = Select("SELECT * FROM \"Журнал_ОстаткиТоваров\" WHERE parent_type = 'Пополнить'");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Get(rows[0], "_type"), Value(int64_t{-1}));  // no balance is examined here
  // A run outside a document has no id, so this fixed text stands in as parent_id.
  EXPECT_EQ(Get(rows[0], "parent_id"), Value("ФоноваяОперация"));
  EXPECT_EQ(Get(rows[0], "Склад"), Value("Резервный"));
  // Only the start of the date is checked, since the test does not fix when it runs.
  EXPECT_THAT(ToText(Get(rows[0], "Документ")), HasSubstr("Пополнить № ФоноваяОперация от 20"));

  // A named table part must exist in the run's data, and a procedure's run has none.
  action.Movement.TablePart = "Строки";
  auto missing = HandleMovement(procedure, action);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "табличная часть Строки не найдена в данных документа");
}

// Many sales of the last units at once: exactly as many succeed as there are units, and the
// balance never goes below zero. Several rounds, each on fresh stock of its own item, so that
// a posting that was not serialised would be caught overselling. The sales post the registered
// document, as requests do, so that they share its posting plan from a cold start.
TEST_F(PostingTest, ConcurrentSalesNeverOversellTheStock) {
  // 40 buyers for 10 units means 30 refusals per round.
  constexpr int kRounds = 20;
  constexpr int kUnits = 10;
  constexpr int kBuyers = 40;
  // The registered metadata is shared by every thread.
  const auto registered = GlobalRegistry().Find("Реализация");
  ASSERT_TRUE(registered);
  const ObjectMetadata& sale = *registered;
  for (int round = 0; round < kRounds; ++round) {
    // A fresh item per round, so no round's stock carries over.
    std::string name = "Товар " + std::to_string(round);
    int64_t item = MustSave("Номенклатура", {{"Наименование", Value(name)}});
    // Receipt ids 1..20 do not clash with the sales' ids.
    ASSERT_TRUE(Post("Поступление", Document(1 + round, {Line(item, kUnits)})));
    // Atomic, as every buyer thread updates them.
    std::atomic<int> sold{0}, refused{0}, other{0};
    // The latch releases once all 40 buyers have arrived, so their postings overlap.
    std::latch start(kBuyers);
    std::vector<std::thread> buyers;
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < kBuyers; ++i) {
      buyers.emplace_back([&, i] {
        start.arrive_and_wait();  // all at once
        // Unique ids across rounds: round 0 uses 1000..1039 and round 19 uses 20000..20039, so no
        // sale reposts another.
        auto posted = ExecutePosting(Document(1000 * (round + 1) + i, {Line(item, 1)}), sale);
        if (posted) ++sold;
        else if (posted.error().message.starts_with("Недостаточно остатка")) ++refused;
        else ++other;
      });
    }
    // Joined before the counters and the captured output are read.
    for (auto& buyer : buyers) buyer.join();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(sold.load(), kUnits) << name;
    EXPECT_EQ(refused.load(), kBuyers - kUnits) << name;
    // Any other error counts as a failure, even if the totals hold.
    EXPECT_EQ(other.load(), 0) << name;
    EXPECT_EQ(Balance(name), 0) << name;
  }
}

}  // namespace
}  // namespace vorn::test
