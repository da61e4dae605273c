// The built-in default configuration, parsed by the configuration parser, runs end to end:
// its save rules compute the totals, its posting rules fill the stock register and the
// ledger, and its stock control refuses an oversale.
#include <gmock/gmock.h>

#include "core/embedded.h"
#include "database_fixture.h"
#include "dsl/dsl_parser_wrapper.h"
#include "engine/logic.h"
#include "engine/posting.h"

namespace vorn::test {
namespace {

// Builds on LogicTest rather than DatabaseTest, because the model comes from the embedded
// configuration instead of Model().
class DefaultConfigurationTest : public LogicTest {
 protected:
  void SetUp() override {
    LogicTest::SetUp();
    ConnectFresh(dir);
    dsl::DslParserWrapper parser(GlobalRegistry());
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(parser.Parse(std::string(*FindEmbedded(default_config::Files(), "main.vorn"))));
    std::vector<ObjectMetadata> objects;
    // Gathers every object of the five kinds from the registry, so the schema sync creates tables
    // for all of them at once.
    for (const char* type : {object_type::kCollection, object_type::kDocument, object_type::kRegister,
                             object_type::kAccJournal, object_type::kChartOfAccounts}) {
      auto group = GlobalRegistry().GetAllByType(type);
      objects.insert(objects.end(), group.begin(), group.end());
    }
    auto synced = storage::SyncSchema(objects);
    ::testing::internal::GetCapturedStdout();
    // Parse errors and the sync result are checked only after stdout capture has ended.
    ASSERT_TRUE(parser.Errors().empty());
    ASSERT_TRUE(synced) << synced.error().message;

    // The constants saved last refer to the organisation and the warehouse by id, so those two
    // must be saved first.
    company = MustSave("Организации", {{"Наименование", Value("ООО Вектор")}});
    store = MustSave("Склады", {{"Наименование", Value("Главный")}});
    supplier = MustSave("Контрагенты", {{"Наименование", Value("ООО Поставщик")}});
    table = MustSave("Товары", {{"Наименование", Value("Стол")}, {"ЦенаЗакупки", Value(1000.0)}});
    MustSave("СистемныеКонстанты", {{"ОсновнаяОрганизация", Value(company)}, {"ОсновнойСклад", Value(store)}});
  }
  void TearDown() override {
    storage::Disconnect();
    LogicTest::TearDown();
  }

  // A document made as the form page makes it: creation rules, the user's rows, save rules,
  // the save itself, then posting of the record as stored.
  Result<Record> EnterAndPost(const std::string& name, double quantity, double price, double amount) {
    ObjectMetadata object = *GlobalRegistry().Find(name);
    // The counterparty is set before the creation rules run, so they start from it.
    Value data(Record{{"Контрагент", Value(supplier)}});
    ::testing::internal::CaptureStdout();
    auto created = ExecuteLogic("ON_CREATE", data, object, {"admin"});
    // Rows are added after the creation rules and before the save rules, so the save rules compute
    // totals over them.
    data.AsRecord()["Товары"] = Rows({Record{{"Товар", Value(table)},
                                             {"Количество", Value(quantity)},
                                             {"Цена", Value(price)},
                                             {"Сумма", Value(amount)}}});
    auto saved = ExecuteLogic("ПРИ_СОХРАНЕНИИ", data, object, {"admin"});
    ::testing::internal::GetCapturedStdout();
    // Failures are returned only after capture has ended, so a refused step never leaves stdout
    // captured.
    if (!created) return std::unexpected(created.error());
    if (!saved) return std::unexpected(saved.error());
    int64_t id = MustSave(name, data.AsRecord());
    // Posting runs on the record as reread from storage rather than on data, so it sees the stored
    // id, number and values.
    auto stored = storage::GetByID(name, Value(id));
    if (!stored) return std::unexpected(stored.error());
    ::testing::internal::CaptureStdout();
    auto posted = ExecutePosting(*stored, object);
    ::testing::internal::GetCapturedStdout();
    if (!posted) return std::unexpected(posted.error());
    return *stored;
  }

  TempDir dir;
  int64_t company = 0, store = 0, supplier = 0, table = 0;
};

TEST_F(DefaultConfigurationTest, ReceiptAndSalePostIntoStockAndLedger) {
  // The price 1000.004 and amount 5000.03 do not agree with each other. The expected total 5000.0
  // equals 5 × 1000, that is, the price after the save rules correct it.
  auto receipt = EnterAndPost("ПриходнаяНакладная", 5, 1000.004, 5000.03);
  ASSERT_TRUE(receipt) << receipt.error().message;
  // Creation rules took the organisation and warehouse from the constants; save rules
  // corrected the kopecks and computed the totals.
  EXPECT_EQ(Get(*receipt, "Организация"), Value(company));
  EXPECT_EQ(Get(*receipt, "Склад"), Value(store));
  EXPECT_EQ(Get(*receipt, "СуммаДокумента"), Value(5000.0));
  EXPECT_THAT(ToText(Get(*receipt, "Номер")), ::testing::StartsWith("ПРИХ-"));

  // One table row gives one stock movement. Its columns hold display names such as "Стол", not
  // ids.
  auto stock = Select("SELECT * FROM \"Журнал_ОстаткиТоваров\"");
  ASSERT_EQ(stock.size(), 1u);
  EXPECT_EQ(Get(stock[0], "Товар"), Value("Стол"));
  EXPECT_EQ(Get(stock[0], "Склад"), Value("Главный"));
  EXPECT_EQ(Get(stock[0], "Организация"), Value("ООО Вектор"));
  EXPECT_EQ(Get(stock[0], "Количество"), Value(5.0));
  auto ledger = Select("SELECT debit_acc, credit_acc, Сумма, СубконтоДт1, СубконтоКт1 FROM \"Журнал_БухгалтерскиеПроводки\"");
  ASSERT_EQ(ledger.size(), 1u);  // the services part is empty
  EXPECT_EQ(ToText(Value(ledger[0])), "map[credit_acc:60 debit_acc:41 СубконтоДт1:Стол СубконтоКт1:ООО Поставщик Сумма:5000]");

  // 7 are asked while 5 are on hand, a shortage of 2. The refused sale writes nothing, so the sale
  // of 3 that follows leaves 5 − 3 = 2.
  auto oversale = EnterAndPost("РасходнаяНакладная", 7, 1500, 10500);
  ASSERT_FALSE(oversale);
  EXPECT_EQ(oversale.error().message, "Недостаточно остатка 'Стол' на складе: имеется 5, требуется 7, не хватает 2");
  auto sale = EnterAndPost("РасходнаяНакладная", 3, 1500, 4500);
  ASSERT_TRUE(sale) << sale.error().message;
  EXPECT_EQ(storage::GetJournalBalance("ОстаткиТоваров", "Количество",
                                       {{"Склад", Value("Главный")}, {"Товар", Value("Стол")}}),
            2);
}

}  // namespace
}  // namespace vorn::test
