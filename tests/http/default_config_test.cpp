// The built-in default configuration served over HTTP: its users sign in with the
// first-login passwords, documents are posted through the form page, and the manager's row
// filter shows him only his own invoices.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "app/startup.h"
#include "core/embedded.h"
#include "core/json.h"
#include "http/configured_fixture.h"
#include "storage/maintenance.h"
#include "storage/storage.h"

namespace vorn::test {
namespace {

// The initial passwords documented in the README.
const std::map<std::string, std::string> kFirstLogin = {
    {"admin", "Vorn-Admin-2025"}, {"manager", "Vorn-Manager-2025"}, {"buh", "Vorn-Buh-2025"}};

class DefaultConfigServed : public ConfiguredWebTest {
 protected:
  void SetUp() override {
    ConfiguredWebTest::SetUp();
    app::RegisterComponents(GlobalRegistry());
    // Output printed while the configuration loads and the catalogue rows are seeded is captured
    // and thrown away, so only test failures reach the console; the same capture pattern wraps
    // most server calls below.
    testing::internal::CaptureStdout();
    // The configuration text comes from the embedded default files, so the tests exercise exactly
    // what ships. Component registration runs first, before this load, and the catalogue inserts
    // below need the loaded objects.
    Load(std::string(FindEmbedded(default_config::Files(), "main.vorn").value_or("")));
    Insert("Организации", {{"Наименование", "ООО Ромашка"}});
    // The warehouse id is kept because the stock report filters by id and the new-form test
    // expects this id as the selected option value.
    warehouse_ = Insert("Склады", {{"Наименование", "Основной склад"}});
    Insert("Контрагенты", {{"Наименование", "ООО Поставщик"}});
    Insert("Товары", {{"Наименование", "Стол"}, {"ЦенаЗакупки", 1000.0}});
    testing::internal::GetCapturedStdout();
  }

  int64_t WarehouseId() const { return warehouse_; }

  // Every call signs in again and returns a new session id. A login missing from kFirstLogin
  // throws std::out_of_range from at().
  std::string Session(const std::string& login) {
    testing::internal::CaptureStdout();
    auto id = SignIn(login, kFirstLogin.at(login));
    testing::internal::GetCapturedStdout();
    return id;
  }

  // The JSON answer of a form post as `login`.
  Record Post(const std::string& path, const std::string& body, const std::string& login = "admin") {
    // A missing response and an answer that is not a JSON object both come back as an empty
    // Record. Callers then find no "success" field, so no separate check for a failed request is
    // needed.
    auto headers = WithSession(Session(login));
    testing::internal::CaptureStdout();
    auto answer = Client().Post(path, headers, body, "application/json");
    testing::internal::GetCapturedStdout();
    return answer ? ParseJsonObject(answer->body).value_or(Record{}) : Record{};
  }

  // The body is returned as is, whatever the status; an empty string stands for no response, and
  // every later presence check on it then fails.
  std::string Html(const std::string& path, const std::string& login) {
    auto headers = WithSession(Session(login));
    testing::internal::CaptureStdout();
    auto answer = Client().Get(path, headers);
    testing::internal::GetCapturedStdout();
    return answer ? answer->body : std::string();
  }

  // A goods document body: warehouse and counterparty by name, one line of tables, as the
  // browser sends it.
  static std::string GoodsBody(const std::string& quantity, const std::string& sum) {
    // The amount is passed separately rather than computed, so callers keep it equal to quantity
    // times the fixed price of 1000. For example, GoodsBody("4", "4000") is one line of four
    // tables. The services table is sent empty, as the form does.
    return "{\"id\":\"\",\"_isPost\":true,\"Дата\":\"10.03.2025 10:00\",\"Организация\":\"ООО Ромашка\","
           "\"Склад\":\"Основной склад\",\"Контрагент\":\"ООО Поставщик\",\"Товары\":[{\"Товар\":\"Стол\","
           "\"Количество\":\"" +
           quantity + "\",\"Цена\":\"1000\",\"Сумма\":\"" + sum + "\"}],\"Услуги\":[]}";
  }

 private:
  // Zero until SetUp stores the id of the seeded warehouse.
  int64_t warehouse_ = 0;
};

// Each seeded login must get a non-empty session with its first-login password. The same password
// with one extra character appended must give an empty id.
TEST_F(DefaultConfigServed, EveryUserSignsInWithTheFirstLoginPassword) {
  for (const auto& [login, password] : kFirstLogin) {
    EXPECT_FALSE(Session(login).empty()) << login;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(SignIn(login, password + "x").empty()) << login;
    testing::internal::GetCapturedStdout();
  }
}

TEST_F(DefaultConfigServed, DocumentsPostThroughTheFormAndTheStockControlHolds) {
  // The receipt of 10 tables is the only stock the sales below can draw on.
  auto receipt = Post("/form/ПриходнаяНакладная", GoodsBody("10", "10000"));
  ASSERT_EQ(Get(receipt, "success"), Value(true)) << ToText(Get(receipt, "error"));
  // Selling 100 against a balance of 10 is refused. The message names all three figures: 10 on
  // hand, 100 required and 90 short (100 − 10).
  auto oversell = Post("/form/РасходнаяНакладная", GoodsBody("100", "100000"));
  EXPECT_EQ(Get(oversell, "success"), Value(false));
  EXPECT_EQ(ToText(Get(oversell, "error")),
            "Ошибка проведения: Недостаточно остатка 'Стол' на складе: имеется 10, требуется 100, не хватает 90");
  // A sale of 4 fits the balance, leaving 10 − 4 = 6, which the journal balance below checks by
  // warehouse and goods names.
  auto sale = Post("/form/РасходнаяНакладная", GoodsBody("4", "4000"));
  ASSERT_EQ(Get(sale, "success"), Value(true)) << ToText(Get(sale, "error"));
  EXPECT_EQ(storage::GetJournalBalance("ОстаткиТоваров", "Количество",
                                       {{"Склад", Value("Основной склад")}, {"Товар", Value("Стол")}}),
            6.0);
  auto entries =
      storage::Query("SELECT debit_acc, credit_acc, Сумма FROM Журнал_БухгалтерскиеПроводки ORDER BY id", {});
  ASSERT_TRUE(entries.has_value());
  // Exactly three entries: one from the receipt and two from the sale. The refused oversell must
  // have written nothing.
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ(ToText(Get((*entries)[0], "debit_acc")) + "/" + ToText(Get((*entries)[0], "credit_acc")), "41/60");
  // The sale: revenue owed by the buyer at the sale price, the goods written off at cost.
  EXPECT_EQ(ToText(Get((*entries)[1], "debit_acc")) + "/" + ToText(Get((*entries)[1], "credit_acc")), "62/90");
  EXPECT_EQ(ToText(Get((*entries)[2], "debit_acc")) + "/" + ToText(Get((*entries)[2], "credit_acc")), "90/41");
  // The write-off amount is 4 tables at the received cost of 1000, i.e. 4000.
  EXPECT_EQ(Get((*entries)[2], "Сумма"), Value(4000.0));
  // The accountant may post warehouse documents but not invoices.
  auto invoice = Post("/form/СчетНаОплату", GoodsBody("1", "1000"), "buh");
  EXPECT_EQ(ToText(Get(invoice, "error")), "Доступ запрещен: нет прав на создание");
}

// The manager's row filter matches invoices whose manager is the employee with his full name. The
// accountant's listing shows both invoices, so the hiding comes from the filter, not from missing
// rows.
TEST_F(DefaultConfigServed, TheManagerSeesOnlyHisOwnInvoices) {
  testing::internal::CaptureStdout();
  Insert("Сотрудники", {{"Наименование", "Смирнов Алексей Петрович"}});  // the manager's full name
  Insert("Сотрудники", {{"Наименование", "Другой Сотрудник"}});
  Insert("СчетНаОплату", {{"Номер", "СЧ-ТЕСТ-0001"}, {"Менеджер", "Смирнов Алексей Петрович"}});
  Insert("СчетНаОплату", {{"Номер", "СЧ-ТЕСТ-0002"}, {"Менеджер", "Другой Сотрудник"}});
  testing::internal::GetCapturedStdout();
  auto own = Html("/list/СчетНаОплату", "manager");
  EXPECT_NE(own.find("СЧ-ТЕСТ-0001"), std::string::npos);
  EXPECT_EQ(own.find("СЧ-ТЕСТ-0002"), std::string::npos);
  auto all = Html("/list/СчетНаОплату", "buh");
  EXPECT_NE(all.find("СЧ-ТЕСТ-0001"), std::string::npos);
  EXPECT_NE(all.find("СЧ-ТЕСТ-0002"), std::string::npos);
}

// A list is headed by the label of the menu item that opens it, not by the object's name.
TEST_F(DefaultConfigServed, ListsAreHeadedByTheirMenuLabels) {
  // For each object, the list page's h4 heading must hold the menu label, and neither the generic
  // "Список: " nor the "Форма: " prefix may appear.
  for (const auto& [object, label] : std::vector<std::pair<std::string, std::string>>{
           {"ПриходнаяНакладная", "Приходные накладные"}, {"Контрагенты", "Контрагенты"}}) {
    auto html = Html("/list/" + object, "admin");
    EXPECT_NE(html.find("<h4 class=\"mb-0\">" + label + "</h4>"), std::string::npos) << object;
    EXPECT_EQ(html.find("Список: "), std::string::npos) << object;
    EXPECT_EQ(html.find("Форма: "), std::string::npos) << object;
  }
}

// One document of each printable kind, printed through its template of the configuration.
TEST_F(DefaultConfigServed, EveryPrintableDocumentPrintsThroughItsTemplate) {
  testing::internal::CaptureStdout();
  // The logo is stored as a JSON list of one upload path, and the stamp field as an empty list.
  // The page must therefore show the logo's img source and no element with the stamp class.
  Insert("СистемныеКонстанты", {{"Логотип", "[\"/uploads/logo.png\"]"}, {"Печать", "[]"}});
  testing::internal::GetCapturedStdout();
  for (const char* document : {"СчетНаОплату", "ПриходнаяНакладная", "РасходнаяНакладная", "АктВыполненныхРабот"}) {
    SCOPED_TRACE(document);
    testing::internal::CaptureStdout();
    // Every kind gets the same header and goods fields, one line of 2 tables at 500 with an amount
    // of 1000, so one list of expected texts fits all four documents.
    int64_t id = Insert(document, {{"Номер", "ДОК-0007"},
                                   {"Дата", "2025-03-05 14:07:09"},
                                   {"Организация", "ООО Ромашка"},
                                   {"Контрагент", "ООО Поставщик"},
                                   {"Склад", "Основной склад"},
                                   {"Товары", Value::RecordList({{{"Товар", Value("Стол")},
                                                                 {"Количество", Value(int64_t{2})},
                                                                 {"Цена", Value(500.0)},
                                                                 {"Сумма", Value(1000.0)}}})},
                                   {"ИтогоТовары", 1000.0},
                                   {"СуммаДокумента", 1000.0}});
    testing::internal::GetCapturedStdout();
    auto headers = WithSession(Session("admin"));
    testing::internal::CaptureStdout();
    auto page = Client().Get("/print/" + std::string(document) + "/" + std::to_string(id), headers);
    std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200) << page->body;
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    // The stored timestamp must appear as day.month.year hours:minutes with the seconds dropped.
    // Amounts are shown with two decimals, and the total of 1000 is written out in words.
    for (const char* expected : {"<!DOCTYPE html>", "ДОК-0007", "05.03.2025 14:07", "ООО Ромашка", "ООО Поставщик",
                                 "Стол", "500.00", "1000.00", "Одна тысяча рублей 00 коп.",
                                 "src=\"/uploads/logo.png\"", "margin-left: 0px"})
      EXPECT_NE(page->body.find(expected), std::string::npos) << expected;
    // No unrendered template placeholder may be left in the page.
    EXPECT_EQ(page->body.find("{{"), std::string::npos);
    EXPECT_EQ(page->body.find("class=\"stamp\""), std::string::npos) << "no seal image is stored";
    EXPECT_EQ(page->body.find("<h2>Услуги</h2>"), std::string::npos) << "no service rows";
    // The template's range over the goods rows must show up in the output captured during the
    // request, so the page was produced from the configuration's template.
    EXPECT_NE(printed.find("{{range $Стр := .Товары}}"), std::string::npos);
  }
}

TEST_F(DefaultConfigServed, PrintingKeepsTheManagersRowFilter) {
  testing::internal::CaptureStdout();
  Insert("Сотрудники", {{"Наименование", "Смирнов Алексей Петрович"}});
  // Only the manager's own employee is inserted; the other invoice names a manager with no
  // employee row.
  int64_t own = Insert("СчетНаОплату", {{"Номер", "СЧ-СВОЙ"}, {"Менеджер", "Смирнов Алексей Петрович"}});
  int64_t other = Insert("СчетНаОплату", {{"Номер", "СЧ-ЧУЖОЙ"}, {"Менеджер", "Другой Сотрудник"}});
  testing::internal::GetCapturedStdout();
  auto headers = WithSession(Session("manager"));
  testing::internal::CaptureStdout();
  auto allowed = Client().Get("/print/СчетНаОплату/" + std::to_string(own), headers);
  auto hidden = Client().Get("/print/СчетНаОплату/" + std::to_string(other), headers);
  // Besides the hidden invoice, a request to print a receipt must also answer 403 for the manager.
  auto refused = Client().Get("/print/ПриходнаяНакладная/1", headers);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(allowed && hidden && refused);
  EXPECT_EQ(allowed->status, 200);
  EXPECT_NE(allowed->body.find("СЧ-СВОЙ"), std::string::npos);
  EXPECT_EQ(hidden->status, 403);
  // The refusal names the object and the row-level rule, and it must not leak the hidden invoice's
  // number.
  EXPECT_NE(hidden->body.find("СчетНаОплату (RLS Запрет)"), std::string::npos);
  EXPECT_EQ(hidden->body.find("СЧ-ЧУЖОЙ"), std::string::npos);
  EXPECT_EQ(refused->status, 403);
}


// Every report of the menu opens with no parameters; the stock balance follows the posted
// receipt and sale.
TEST_F(DefaultConfigServed, EveryReportOpensAndTheStockReportShowsTheBalance) {
  // The default configuration is expected to define exactly ten reports. Each must open with
  // status 200 and no parameters, and each shows the no-data text because nothing has been posted
  // yet.
  auto reports = GlobalRegistry().GetAllByType(object_type::kReport);
  EXPECT_EQ(reports.size(), 10u);
  auto headers = WithSession(Session("admin"));
  for (const auto& report : reports) {
    testing::internal::CaptureStdout();
    auto page = Client().Get("/report/" + report.Name, headers);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200) << report.Name << ": " << page->body;
    EXPECT_NE(page->body.find("Нет данных для построения отчета."), std::string::npos) << report.Name;
  }

  // Receipt of 10 and sale of 4 leave 6 tables. At the received cost of 1000 that is an amount of
  // 6000.00.
  ASSERT_EQ(Get(Post("/form/ПриходнаяНакладная", GoodsBody("10", "10000")), "success"), Value(true));
  ASSERT_EQ(Get(Post("/form/РасходнаяНакладная", GoodsBody("4", "4000")), "success"), Value(true));
  // Filtering by the warehouse id must also mark that warehouse as selected in the report's filter
  // list, and the total record count is 1.
  auto stock = Html("/report/СкладскиеОстатки?Склад=" + std::to_string(WarehouseId()), "admin");
  EXPECT_NE(stock.find("<td>ООО Ромашка</td>"), std::string::npos) << stock;
  EXPECT_NE(stock.find("<td>Основной склад</td>"), std::string::npos);
  EXPECT_NE(stock.find("<td>Стол</td>"), std::string::npos);
  EXPECT_NE(stock.find("<td>6</td>"), std::string::npos);
  EXPECT_NE(stock.find("<td>6000.00</td>"), std::string::npos);  // ОстатокСумма: an amount
  EXPECT_NE(stock.find("selected>Основной склад</option>"), std::string::npos);
  EXPECT_NE(stock.find("Всего записей: <b id=\"report-total\">1</b>"), std::string::npos);
  // A filter on a goods item with no stock finds nothing.
  auto other = Html("/report/СкладскиеОстатки?Товар=%D0%94%D0%B8%D0%B2%D0%B0%D0%BD", "admin");  // «Диван»
  EXPECT_NE(other.find("Нет данных для построения отчета."), std::string::npos);

  // An amount left without quantity (a correction written straight into the register) is
  // shown, not hidden behind its zero quantity.
  testing::internal::CaptureStdout();
  // A register row of type 1 is written directly with zero quantity and a remaining amount of
  // 0.01. The report must still list it.
  Insert("ОстаткиТоваров", {{"_type", int64_t{1}},
                            {"Организация", "ООО Ромашка"},
                            {"Склад", "Основной склад"},
                            {"Товар", "Кресло"},
                            {"Количество", 0.0},
                            {"Сумма", 0.01}});
  testing::internal::GetCapturedStdout();
  auto residue = Html("/report/СкладскиеОстатки", "admin");
  EXPECT_NE(residue.find("<td>Кресло</td>"), std::string::npos) << residue;
  EXPECT_NE(residue.find("<td>0.01</td>"), std::string::npos);
}

// Backups taken while documents are posted from several browsers at once: each copy opens,
// passes the integrity check, and every document posted in it has exactly the movements it
// has in the database at the end, while a document saved but not yet posted in it has none.
TEST_F(DefaultConfigServed, ABackupTakenWhileDocumentsArePostedHoldsEveryPostedDocumentWithExactlyItsMovements) {
  const std::string session = Session("admin");
  // Four threads post twelve receipts each, 48 in total, all through one shared admin session.
  constexpr int kPosters = 4, kDocumentsEach = 12;
  // running counts the posting threads not yet done, and failures counts answers without success
  // true; both are atomic because every thread updates them.
  std::atomic<int> running = kPosters, failures = 0;
  std::vector<storage::BackupFile> copies;
  testing::internal::CaptureStdout();
  std::vector<std::thread> posters;
  for (int poster = 0; poster < kPosters; ++poster)
    posters.emplace_back([&, poster] {
      for (int n = 1; n <= kDocumentsEach; ++n) {
        // The quantity is unique per document: poster 2's fifth receipt has 205 tables and an
        // amount of 205000.
        int quantity = poster * 100 + n;
        auto answer = Client().Post("/form/ПриходнаяНакладная", WithSession(session),
                                    GoodsBody(std::to_string(quantity), std::to_string(quantity * 1000)),
                                    "application/json");
        if (!answer || ParseJsonObject(answer->body).value_or(Record{})["success"] != Value(true)) ++failures;
      }
      --running;
    });
  // Backups are taken until every poster has finished and at least three copies exist, so some
  // copies are made while posting is under way.
  while (running > 0 || copies.size() < 3) {
    auto made = storage::CreateBackup(storage::kBackupManual);
    ASSERT_TRUE(made) << made.error().message;
    copies.push_back(*made);
  }
  for (auto& poster : posters) poster.join();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(failures, 0);

  // The movements of a document in a database, one text per row.
  auto movements = [](sqlite3* db, const std::string& id) {
    std::vector<std::string> rows;
    for (const char* table : {"Журнал_ОстаткиТоваров", "Журнал_БухгалтерскиеПроводки"}) {
      std::string sql = std::string("SELECT * FROM \"") + table +
                        "\" WHERE parent_type = 'ПриходнаяНакладная' AND parent_id = ? ORDER BY id";
      sqlite3_stmt* stmt = nullptr;
      EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
      sqlite3_bind_text(stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row = table;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
          const unsigned char* text = sqlite3_column_text(stmt, i);
          row += "|" + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        rows.push_back(row);
      }
      sqlite3_finalize(stmt);
    }
    return rows;
  };
  // Gives each receipt's id with its posted flag, in id order.
  auto documents = [](sqlite3* db) {
    std::vector<std::pair<std::string, int>> rows;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, _posted FROM ПриходнаяНакладная ORDER BY id", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
      rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), sqlite3_column_int(stmt, 1));
    sqlite3_finalize(stmt);
    return rows;
  };
  // Copies and the live file are opened read-only, so the checks cannot change what they inspect.
  auto open = [](const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << file;
    return db;
  };
  sqlite3* live = open(dir->path() / "data" / "vorn.db");
  auto final_documents = documents(live);
  // After all threads joined, the live database must hold all 48 receipts.
  ASSERT_EQ(final_documents.size(), size_t{kPosters * kDocumentsEach});
  size_t posted_seen = 0;
  for (const auto& copy : copies) {
    SCOPED_TRACE(copy.name);
    sqlite3* db = open(dir->path() / "data" / "backups" / copy.name);
    sqlite3_stmt* check = nullptr;
    // SQLite's integrity check returns the single row "ok" for a sound database file.
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    // A receipt posted in the copy must hold the same two movements it has in the live database,
    // one stock row and one ledger entry. A receipt saved there but not yet posted must hold none.
    for (const auto& [id, posted] : documents(db)) {
      auto held = movements(db, id);
      if (posted) {
        ++posted_seen;
        auto expected = movements(live, id);
        EXPECT_EQ(expected.size(), 2u) << id;  // one stock row and one entry
        EXPECT_EQ(held, expected) << "document " << id;
      } else {
        EXPECT_TRUE(held.empty()) << "unposted document " << id << " has movements";
      }
    }
    sqlite3_close(db);
  }
  sqlite3_close(live);
  // At least one copy must contain a posted receipt, otherwise the movement comparison would never
  // have run.
  EXPECT_GT(posted_seen, 0u);
}

// A new form shows what the object's on-create rules set: the settings' organisation and
// warehouse and, for the manager's invoice, his own employee record; an incoming payment
// entered on the basis of an invoice takes the invoice's amount.
TEST_F(DefaultConfigServed, NewFormsShowTheValuesOfTheOnCreateRules) {
  testing::internal::CaptureStdout();
  // The constants name the default organisation and warehouse that the on-create rules put into
  // new documents.
  Insert("СистемныеКонстанты", {{"ОсновнаяОрганизация", "ООО Ромашка"}, {"ОсновнойСклад", "Основной склад"}});
  int64_t employee = Insert("Сотрудники", {{"Наименование", "Смирнов Алексей Петрович"}});
  int64_t invoice = Insert("СчетНаОплату", {{"Номер", "СЧ-1"}, {"Контрагент", "ООО Поставщик"},
                                            {"Менеджер", "Смирнов Алексей Петрович"}, {"СуммаДокумента", 8000.0}});
  testing::internal::GetCapturedStdout();
  auto fresh = Html("/form/СчетНаОплату", "manager");
  // The organisation seeded first in SetUp is expected under option value 1, preselected in the
  // new invoice.
  EXPECT_NE(fresh.find("<option value=\"1\" selected>ООО Ромашка</option>"), std::string::npos) << fresh;
  EXPECT_NE(fresh.find("<option value=\"" + std::to_string(WarehouseId()) + "\" selected>Основной склад</option>"),
            std::string::npos);
  // For the manager, the new invoice preselects his own employee record by its inserted id.
  EXPECT_NE(fresh.find("<option value=\"" + std::to_string(employee) + "\" selected>Смирнов Алексей Петрович</option>"),
            std::string::npos);

  // A payment created on the basis of the invoice takes the invoice's document amount of 8000 into
  // its Сумма field, along with the organisation.
  auto based = Html("/form/ВходящаяОплата?base=СчетНаОплату&base_id=" + std::to_string(invoice), "admin");
  EXPECT_NE(based.find("id=\"field_Сумма\" placeholder=\"\" value=\"8000\""), std::string::npos) << based;
  EXPECT_NE(based.find("<option value=\"1\" selected>ООО Ромашка</option>"), std::string::npos);
}

// An imported sale names its organisation and warehouse instead of giving their ids, as a
// file edited by hand does: its goods still take the average cost of their stock balance.
// A name of no warehouse, even one written as SQL, finds no stock and costs nothing.
TEST_F(DefaultConfigServed, AnImportedSaleTakesTheAverageCostOfTheStockByNames) {
  // Stock after the receipt: 1 table at 1000 plus 2 at 1300.25, i.e. 3 tables for 3600.50.
  auto receipt = Post("/form/ПриходнаяНакладная",
                      R"({"_isPost":true,"Дата":"10.03.2025 10:00","Организация":"ООО Ромашка","Склад":"Основной склад",)"
                      R"("Контрагент":"ООО Поставщик","Услуги":[],"Товары":[{"Товар":"Стол","Количество":"1","Цена":"1000",)"
                      R"("Сумма":"1000"},{"Товар":"Стол","Количество":"2","Цена":"1300.25","Сумма":"2600.50"}]})");
  ASSERT_EQ(Get(receipt, "success"), Value(true)) << ToText(Get(receipt, "error"));
  // The import file is semicolon-separated with an empty id column. The goods table of each row is
  // JSON inside a quoted field, with its quotes doubled. The second row's warehouse is SQL-shaped
  // text that names no warehouse.
  const std::string file =
      "id;Номер;Дата;Организация;Склад;Контрагент;Товары\n"
      ";И-1;2025-03-11 09:00:00;ООО Ромашка;Основной склад;ООО Поставщик;"
      "\"[{\"\"Товар\"\":\"\"Стол\"\",\"\"Количество\"\":1,\"\"Цена\"\":1500,\"\"Сумма\"\":1500}]\"\n"
      ";И-2;2025-03-11 09:00:00;ООО Ромашка;x') OR ('1' = '1;ООО Поставщик;"
      "\"[{\"\"Товар\"\":\"\"Стол\"\",\"\"Количество\"\":1,\"\"Цена\"\":1500,\"\"Сумма\"\":1500}]\"\n";
  auto headers = WithSession(Session("admin"));
  testing::internal::CaptureStdout();
  // Append mode adds both rows as new sales, and the request must succeed even though the second
  // row's warehouse matches nothing.
  auto answer = Client().Post("/import/РасходнаяНакладная?mode=append", headers,
                              httplib::MultipartFormDataItems{{"file", file, "sale.csv", "text/csv"}});
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->status, 200) << answer->body;
  // Ordering by parent id puts the first imported sale first.
  auto rows = storage::Query("SELECT Себестоимость FROM РасходнаяНакладная_Товары ORDER BY parent_id", {});
  ASSERT_TRUE(rows && rows->size() == 2) << answer->body;
  EXPECT_EQ(ToText(Get((*rows)[0], "Себестоимость")), "1200.17");  // 3600.50 / 3
  // The sale whose warehouse named nothing finds no stock balance and takes a cost of 0.
  EXPECT_EQ(ToText(Get((*rows)[1], "Себестоимость")), "0");
}

// The rows of a report page's table, each as the texts of its cells.
std::vector<std::vector<std::string>> ReportRows(const std::string& html) {
  std::vector<std::vector<std::string>> rows;
  size_t body = html.find("<tbody");
  size_t end = html.find("</tbody>", body);
  // A page without a table body gives no rows.
  if (body == std::string::npos || end == std::string::npos) return rows;
  for (size_t tr = html.find("<tr", body); tr != std::string::npos && tr < end; tr = html.find("<tr", tr + 1)) {
    size_t close = html.find("</tr>", tr);
    std::vector<std::string> cells;
    for (size_t td = html.find("<td", tr); td != std::string::npos && td < close; td = html.find("<td", td + 1)) {
      // The cell text starts after the first '>' following "<td", which skips any attributes of
      // the cell tag.
      size_t from = html.find('>', td) + 1;
      std::string cell = html.substr(from, html.find("</td>", from) - from);
      // Markup such as the link to a document is left out: only its text counts.
      std::string text;
      bool in_tag = false;
      for (char c : cell) {
        if (c == '<') in_tag = true;
        else if (c == '>') in_tag = false;
        else if (!in_tag) text += c;
      }
      // Only spaces and newlines are trimmed; a cell holding nothing else becomes an empty string.
      // For example, a cell wrapping a document link around "СЧ-1" becomes "СЧ-1".
      size_t b = text.find_first_not_of(" \n");
      size_t e = text.find_last_not_of(" \n");
      cells.push_back(b == std::string::npos ? "" : text.substr(b, e - b + 1));
    }
    // Rows with no td cells, such as header rows, are not returned.
    if (!cells.empty()) rows.push_back(std::move(cells));
  }
  return rows;
}

using Rows = std::vector<std::vector<std::string>>;

// A realistic month of the sample company through its forms. The desk's card says 1000, but
// it is bought at other prices, so only the stock balance knows what a desk cost:
//   10.03 receipt: desk 1 × 1000 + 2 × 1300.25 (stock 3 desks for 3600.50) and a delivery
//         service of 500;
//   11.03 sale of 1 desk at 1500, then re-posted as 3 desks for 4500: written off at the whole
//         3600.50 of the stock (the sale's own earlier write-off goes back into the balance);
//   12.03 receipt: desk 1 × 1000.01 + 2 × 1000 (3 for 3000.01, average 1000.0033...);
//   13.03 act: desk 1 + desk 1 at 1500 and the delivery at 700: the two rows take 2000.01
//         of cost together (1000.00 and 1000.01), leaving 1 desk for 1000.00;
//   an invoice (no entries), the buyer pays 5000, the supplier is paid 4000, a payroll of
//   50000 + 10000 (13 % tax = 7800) is paid out (52200) and the tax transferred (7800).
// Every report shows the figures computed by hand from those documents.
TEST_F(DefaultConfigServed, EveryReportShowsTheHandComputedFiguresOfARealisticMonth) {
  testing::internal::CaptureStdout();
  Insert("Товары", {{"Наименование", "Доставка"}, {"ЭтоУслуга", true}, {"ЦенаПродажи", 700.0}});
  Insert("Контрагенты", {{"Наименование", "ИП Покупатель"}});
  Insert("Сотрудники", {{"Наименование", "Иванов Иван"}});
  testing::internal::GetCapturedStdout();
  // Posts one document through its form as admin and requires success, naming the document and the
  // server's error otherwise.
  auto posted = [&](const std::string& document, const std::string& body) {
    auto answer = Post("/form/" + document, body);
    EXPECT_EQ(Get(answer, "success"), Value(true)) << document << ": " << ToText(Get(answer, "error"));
  };
  // Builds the goods table from quantity and price pairs, computing each amount to two decimals.
  // For example, {2, "1300.25"} gives an amount of "2600.50".
  auto desks = [](const std::vector<std::pair<int, std::string>>& rows) {
    std::string text;
    for (const auto& [quantity, price] : rows) {
      const std::string amount = fmt::format("{:.2f}", quantity * std::stod(price));
      text += std::string(text.empty() ? "" : ",") + R"({"Товар":"Стол","Количество":")" + std::to_string(quantity) +
              R"(","Цена":")" + price + R"(","Сумма":")" + amount + R"("})";
    }
    return "[" + text + "]";
  };
  // Every goods document shares the posting flag, organisation and warehouse.
  const std::string head = R"("_isPost":true,"Организация":"ООО Ромашка","Склад":"Основной склад",)";
  posted("ПриходнаяНакладная", "{" + head + R"("Дата":"10.03.2025 10:00","Контрагент":"ООО Поставщик","Товары":)" +
                                   desks({{1, "1000"}, {2, "1300.25"}}) +
                                   R"(,"Услуги":[{"Услуга":"Доставка","Количество":"1","Цена":"500","Сумма":"500"}]})");
  // The sale's prefix leaves the goods table open, so the same head can be posted first as a new
  // sale and then again with its id.
  const std::string sale = "{" + head + R"("Дата":"11.03.2025 08:13","Контрагент":"ИП Покупатель","Услуги":[],)";
  posted("РасходнаяНакладная", sale + R"("Товары":)" + desks({{1, "1500"}}) + "}");
  auto sales = storage::Query("SELECT id FROM РасходнаяНакладная", {});
  ASSERT_TRUE(sales && sales->size() == 1);
  // Posting with the stored id replaces the first sale of 1 table with 3 tables for 4500, so the
  // write-off is recomputed against the whole stock of 3.
  posted("РасходнаяНакладная", sale + R"("id":")" + ToText(Get(sales->front(), "id")) + R"(","Товары":)" +
                                   desks({{3, "1500"}}) + "}");
  posted("ПриходнаяНакладная", "{" + head + R"("Дата":"12.03.2025 09:00","Контрагент":"ООО Поставщик","Товары":)" +
                                   desks({{1, "1000.01"}, {2, "1000"}}) + R"(,"Услуги":[]})");
  posted("АктВыполненныхРабот", "{" + head + R"("Дата":"13.03.2025 10:00","Контрагент":"ИП Покупатель","Товары":)" +
                                    desks({{1, "1500"}, {1, "1500"}}) +
                                    R"(,"Услуги":[{"Услуга":"Доставка","Количество":"1","Цена":"700","Сумма":"700"}]})");
  posted("СчетНаОплату", "{" + head + R"("Дата":"11.03.2025 08:00","Контрагент":"ИП Покупатель","Товары":)" +
                             desks({{1, "1500"}}) + R"(,"Услуги":[]})");
  const std::string org = R"({"_isPost":true,"Организация":"ООО Ромашка",)";
  posted("ВходящаяОплата", org + R"("Дата":"14.03.2025 09:00","Контрагент":"ИП Покупатель","Сумма":"5000"})");
  posted("ИсходящаяОплата", org + R"("Дата":"14.03.2025 10:00","Контрагент":"ООО Поставщик","Сумма":"4000"})");
  posted("НачислениеЗарплаты", org + R"("Дата":"31.03.2025 18:00","МесяцНачисления":"01.03.2025",
      "СотрудникиНачисления":[{"Сотрудник":"Иванов Иван","Оклад":"50000","Премия":"10000","Итого":"60000",
      "НДФЛ":"7800","КВыплате":"52200"}]})");
  posted("ВыплатаЗарплаты", org + R"("Дата":"31.03.2025 19:00","Сотрудник":"Иванов Иван","Сумма":"52200"})");
  posted("УдержанияНДФЛ", org + R"("Дата":"31.03.2025 19:30","Сумма":"7800"})");

  auto report = [&](const std::string& path) { return ReportRows(Html("/report/" + path, "admin")); };
  const Rows none = {{"Нет данных для построения отчета."}};
  // Buyer debt is 4500 for the sale plus 3700 for the act (1500 + 1500 + 700), i.e. 8200; after
  // the payment of 5000, 3200 remains. Supplier debt is 3600.50 + 500 + 3000.01 = 7100.51; after
  // the payment of 4000, 3100.51 remains. The best seller is the table: 3 + 2 = 5 units for 7500.
  const std::vector<std::pair<std::string, Rows>> expected = {
      {"СкладскиеОстатки", {{"ООО Ромашка", "Основной склад", "Стол", "1", "1000.00"}}},
      {"ДолгиПокупателей", {{"ИП Покупатель", "8200", "5000", "3200.00"}}},
      {"ДолгиПоставщикам", {{"ООО Поставщик", "7100.51", "4000", "3100.51"}}},
      {"ПродажиПоПериодам", {{"2025-03-11", "4500.00", "1"}, {"2025-03-13", "3700.00", "1"}}},
      {"ПродажиПоПериодам?ДатаС=11.03.2025&ДатаПо=11.03.2025", {{"2025-03-11", "4500.00", "1"}}},
      {"ПродажиПоПериодам?ДатаС=14.03.2025&ДатаПо=31.03.2025", none},
      {"СамыеПродаваемыеТовары", {{"Стол", "5", "7500.00"}}},
      {"ПродажиПоКонтрагентам", {{"ИП Покупатель", "8200.00", "2"}}},
      {"ОборотноСальдоваяВедомость", {{"26", "60", "26 / 60", "1", "500"},
                                      {"26", "70", "26 / 70", "1", "60000"},
                                      {"41", "60", "41 / 60", "4", "6600.51"},
                                      {"51", "62", "51 / 62", "1", "5000"},
                                      {"60", "51", "60 / 51", "1", "4000"},
                                      {"62", "90", "62 / 90", "4", "8200"},
                                      {"68", "51", "68 / 51", "1", "7800"},
                                      {"70", "51", "70 / 51", "1", "52200"},
                                      {"70", "68", "70 / 68", "1", "7800"},
                                      {"90", "41", "90 / 41", "3", "5600.51"}}},
      {"РасчетнаяВедомостьПоЗарплате", {{"Иванов Иван", "60000", "7800", "52200"}}},
  };
  for (const auto& [path, rows] : expected) EXPECT_EQ(report(path), rows) << path;

  // The stock movements: receipts at their prices, write-offs at the cost of the balance.
  Rows moves;
  // The first two columns of each movement row are dropped, and the rest are compared.
  for (auto row : report("ДвижениеТоваровПоСкладу")) moves.emplace_back(row.begin() + 2, row.end());
  // The re-posted sale writes off all 3 tables at once for 3600.50. The act's two rows take
  // 1000.00 and 1000.01, splitting the second receipt's 3000.01, with one table left for 1000.00.
  EXPECT_EQ(moves, (Rows{{"Основной склад", "Стол", "1", "0", "1000.00"},
                         {"Основной склад", "Стол", "2", "0", "2600.50"},
                         {"Основной склад", "Стол", "0", "3", "-3600.50"},
                         {"Основной склад", "Стол", "1", "0", "1000.01"},
                         {"Основной склад", "Стол", "2", "0", "2000.00"},
                         {"Основной склад", "Стол", "0", "1", "-1000.00"},
                         {"Основной склад", "Стол", "0", "1", "-1000.01"}}));
  // The ledger count is the sum of the row counts in the trial balance above: 1+1+4+1+1+4+1+1+1+3
  // = 18.
  EXPECT_EQ(report("ЖурналПроводок").size(), 18u);
  auto month = storage::Query("SELECT МесяцНачисления FROM НачислениеЗарплаты", {});
  ASSERT_TRUE(month && month->size() == 1);
  // The payroll month was posted as a date with day.month.year text and is stored as a plain ISO
  // date with no time part.
  EXPECT_EQ(Get(month->front(), "МесяцНачисления"), Value("2025-03-01")) << "a date field keeps no time";
}

}  // namespace
}  // namespace vorn::test
