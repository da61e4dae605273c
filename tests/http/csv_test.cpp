// "/export/" and "/import/": the file layout, round trips in both modes, hierarchical
// imports in passes, table parts, refusals, rights and row conditions, and that a failed
// import never loses the records already there.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/startup.h"
#include "core/json.h"
#include "engine/document_unit.h"
#include "http/configured_fixture.h"
#include "storage/storage.h"

namespace vorn::test {
namespace {

using nlohmann::json;

// The roles and users here are an administrator (boss) and three others. keeper may read and add
// goods and read, add and change orders. guest may only read folders. manager has every right on
// goods, but only for rows whose Склад is 'Основной'. Each password is the login followed by
// "-pass", which Session relies on. The objects cover a flat collection, a self-referencing tree,
// two registers under balance control, documents that post movements from table rows, a document
// with two table parts, and one whose save rules compute each line's cost and the total.
constexpr const char* kConfig = R"(
РОЛЬ Кладовщик
    ДОСТУП Товары ЧТЕНИЕ, ДОБАВЛЕНИЕ
    ДОСТУП Заказ ЧТЕНИЕ, ДОБАВЛЕНИЕ, ИЗМЕНЕНИЕ
КОНЕЦ_РОЛИ

РОЛЬ Гость
    ДОСТУП Папки ЧТЕНИЕ
КОНЕЦ_РОЛИ

РОЛЬ Менеджер
    ДОСТУП Товары ЧТЕНИЕ, ДОБАВЛЕНИЕ, ИЗМЕНЕНИЕ, УДАЛЕНИЕ
    ОГРАНИЧЕНИЕ_ДОСТУПА Товары ГДЕ Склад = 'Основной'
КОНЕЦ_РОЛИ

ПОЛЬЗОВАТЕЛЬ boss
    РОЛЬ Администратор
    ПАРОЛЬ 'boss-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

ПОЛЬЗОВАТЕЛЬ keeper
    РОЛЬ Кладовщик
    ПАРОЛЬ 'keeper-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

ПОЛЬЗОВАТЕЛЬ guest
    РОЛЬ Гость
    ПАРОЛЬ 'guest-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

ПОЛЬЗОВАТЕЛЬ manager
    РОЛЬ Менеджер
    ПАРОЛЬ 'manager-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

КОЛЛЕКЦИЯ Товары
    ПОЛЕ Наименование СТРОКА
    ПОЛЕ Цена ЧИСЛО
    ПОЛЕ Склад СТРОКА
КОНЕЦ

КОЛЛЕКЦИЯ Папки
    ПОЛЕ Наименование СТРОКА
    ПОЛЕ Родитель ВЫБОР Папки
КОНЕЦ

ЖУРНАЛ Резерв
    КОНТРОЛЬ_ОСТАТКОВ ДА
    ИЗМЕРЕНИЕ Товар ВЫБОР Товары
    ИЗМЕРЕНИЕ Документ СТРОКА
    РЕСУРС Количество ЧИСЛО
КОНЕЦ

ДОКУМЕНТ Заказ
    ПОЛЕ Номер СТРОКА
    ПОЛЕ Товар ВЫБОР Товары
    ТАБЛИЧНАЯЧАСТЬ Строки
        КОЛОНКА Товар ВЫБОР Товары
        КОЛОНКА Количество ЧИСЛО
        КОЛОНКА Примечание СТРОКА
    КОНЕЦ
    ДВИЖЕНИЕ Резерв ПРИХОД ПОЛЯ Товар=Строки.Товар, Количество=Строки.Количество
КОНЕЦ

ДОКУМЕНТ Комплект
    ПОЛЕ Номер СТРОКА
    ТАБЛИЧНАЯЧАСТЬ Детали
        КОЛОНКА Деталь СТРОКА
    КОНЕЦ
    ТАБЛИЧНАЯЧАСТЬ Упаковка
        КОЛОНКА Коробка СТРОКА
    КОНЕЦ
КОНЕЦ

ЖУРНАЛ Склад
    КОНТРОЛЬ_ОСТАТКОВ ДА
    ИЗМЕРЕНИЕ Товар ВЫБОР Товары
    ИЗМЕРЕНИЕ Документ СТРОКА
    РЕСУРС Количество ЧИСЛО
КОНЕЦ

ДОКУМЕНТ Поступление
    ТАБЛИЧНАЯЧАСТЬ Строки
        КОЛОНКА Товар ВЫБОР Товары
        КОЛОНКА Количество ЧИСЛО
    КОНЕЦ
    ДВИЖЕНИЕ Склад ПРИХОД ПОЛЯ Товар=Строки.Товар, Количество=Строки.Количество
КОНЕЦ

ДОКУМЕНТ Отгрузка
    ПОЛЕ Номер СТРОКА
    ПОЛЕ Итого ЧИСЛО
    ТАБЛИЧНАЯЧАСТЬ Строки
        КОЛОНКА Товар ВЫБОР Товары ОБЯЗАТЕЛЬНОЕ
        КОЛОНКА Количество ЧИСЛО
        КОЛОНКА Цена ЧИСЛО
        КОЛОНКА Стоимость ЧИСЛО
    КОНЕЦ
    ЛОГИКА
        ПРИ СОХРАНЕНИИ
            ЦИКЛ ПО data.Строки КАК Строка
                ВЫЧИСЛИТЬ Строка.Стоимость = Строка.Количество * Строка.Цена
            КОНЕЦ
            ВЫЧИСЛИТЬ data.Итого = СУММА(data.Строки, 'Стоимость')
        КОНЕЦ
    КОНЕЦ
    ДВИЖЕНИЕ Склад РАСХОД ПОЛЯ Товар=Строки.Товар, Количество=Строки.Количество
КОНЕЦ
)";

// The UTF-8 byte order mark. Every export must start with it, and imports are given files both
// with and without it.
constexpr const char* kBOM = "\xEF\xBB\xBF";

// Folders as (name, parent name); the tree is Корень{Ветка{Лист}, Соседка}, Отдельная.
const std::vector<std::pair<std::string, std::string>> kFolders = {
    {"Корень", ""}, {"Отдельная", ""}, {"Ветка", "Корень"}, {"Лист", "Ветка"}, {"Соседка", "Корень"}};

class CSVTest : public ConfiguredWebTest {
 protected:
  // The statements used by the configuration's save rules are registered before Load parses the
  // configuration.
  void SetUp() override {
    ConfiguredWebTest::SetUp();
    app::RegisterComponents(GlobalRegistry());  // the statements of the save rules
    testing::internal::CaptureStdout();
    Load(kConfig);
    testing::internal::GetCapturedStdout();
  }

  // A copy of one response together with what the server printed during it. A failed request
  // yields a default Answer with status 0.
  struct Answer {
    int status = 0;
    std::string body;
    std::string printed;  // what the server logged meanwhile
    httplib::Headers headers;
    // nlohmann::json::parse throws on a body that is not JSON, so call this only where a JSON
    // answer is expected.
    json Json() const { return json::parse(body); }
    std::string Header(const std::string& name) const {
      // Returns the first header with this name, or an empty string when there is none.
      return httplib::detail::get_header_value(headers, name, 0, "");
    }
  };

  // The session is fetched before the capture starts, so sign-in output never lands in
  // Answer::printed. Finish ends the capture that this method begins.
  Answer Page(const std::string& path, const std::string& login = "boss") {
    const std::string& session = Session(login);
    testing::internal::CaptureStdout();
    auto answer = Client().Get(path, WithSession(session));
    return Finish(answer);
  }

  Answer Send(const std::string& path, const httplib::MultipartFormDataItems& items,
              const std::string& login = "boss") {
    const std::string& session = Session(login);
    testing::internal::CaptureStdout();
    auto answer = Client().Post(path, WithSession(session), items);
    return Finish(answer);
  }

  Answer Import(const std::string& object, const std::string& mode, const std::string& file,
                const std::string& login = "boss") {
    // Posts the text as the multipart field "file", with a file name and a CSV content type, and
    // passes the mode in the query string.
    return Send("/import/" + object + "?mode=" + mode, {{"file", file, "data.csv", "text/csv"}}, login);
  }

  // The file's body with the byte order mark checked and removed.
  std::string Exported(const std::string& object, const std::string& login = "boss") {
    Answer answer = Page("/export/" + object, login);
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_TRUE(answer.body.starts_with(kBOM));
    // std::min keeps substr in range when the body is shorter than the mark, as an error body can
    // be; the result is then empty instead of a thrown std::out_of_range.
    return answer.body.substr(std::min(answer.body.size(), std::string(kBOM).size()));
  }

  // "id:Наименование" of every record in id order.
  static std::vector<std::string> Goods() {
    std::vector<std::string> goods;
    // value() throws if the list cannot be read, which fails the test loudly.
    const std::vector<Record> records = storage::ListFlat("Товары").value();
    for (const Record& record : records)
      goods.push_back(ToText(Get(record, "id")) + ":" + ToText(Get(record, "Наименование")));
    return goods;
  }

  // A set of (name, parent) pairs, so the order of records and their ids do not matter. A tree
  // rebuilt with new ids compares equal. The parent reads back as its name, as the expected sets
  // in the tests show.
  static std::set<std::pair<std::string, std::string>> Folders() {
    std::set<std::pair<std::string, std::string>> folders;
    const std::vector<Record> records = storage::ListFlat("Папки").value();
    for (const Record& record : records)
      folders.emplace(ToText(Get(record, "Наименование")), ToText(Get(record, "Родитель")));
    return folders;
  }

  void InsertFolders() {
    testing::internal::CaptureStdout();
    // Insertion follows kFolders, so every parent exists before its children and the ids come out
    // as Корень 1, Отдельная 2, Ветка 3, Лист 4, Соседка 5.
    for (const auto& [name, parent] : kFolders) Insert("Папки", {{"Наименование", name}, {"Родитель", parent}});
    testing::internal::GetCapturedStdout();
  }

  void InsertGoods(const std::vector<Record>& goods) {
    testing::internal::CaptureStdout();
    // On an empty table the records get ids 1, 2, … in the order of the vector, and the expected
    // "id:name" lists depend on that.
    for (const Record& record : goods) Insert("Товары", record);
    testing::internal::GetCapturedStdout();
  }

 private:
  // Signs in once per login and caches the session value in sessions_. Pointers to std::map
  // elements stay valid across later insertions, so the returned reference stays usable.
  const std::string& Session(const std::string& login) {
    auto& session = sessions_[login];
    if (session.empty()) {
      testing::internal::CaptureStdout();
      session = SignIn(login, login + "-pass");
      testing::internal::GetCapturedStdout();
    }
    return session;
  }

  static Answer Finish(const httplib::Result& answer) {
    // The capture is ended before anything else, so it ends even when the request itself failed.
    // EXPECT_TRUE marks that failure, and the empty Answer lets the test continue.
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(answer);
    if (!answer) return {};
    return {answer->status, answer->body, printed, answer->headers};
  }

  std::map<std::string, std::string> sessions_;
};

TEST_F(CSVTest, ExportWritesHeaderValuesAndTablePartsAsJSON) {
  InsertGoods({{{"Наименование", "Стол; \"Люкс\""}, {"Цена", 1000000.0}, {"Склад", " Основной"}},
               {{"Наименование", "Стул <&>"}, {"Цена", 2.5}}});
  testing::internal::CaptureStdout();
  // The order's own Товар is the id 1, while the table rows give their goods as the texts "2" and
  // "1". The export below writes every reference as the referenced record's name.
  Insert("Заказ", {{"Номер", "З-1"},
                   {"Товар", 1},
                   {"Строки", Value::RecordList({{{"Товар", "2"}, {"Количество", 3.0}, {"Примечание", "<срочно> & быстро"}},
                                                 {{"Товар", "1"}, {"Количество", 0.5}}})}});
  Insert("Заказ", {{"Номер", "З-2"}});
  testing::internal::GetCapturedStdout();

  Answer goods = Page("/export/Товары");
  EXPECT_EQ(goods.status, 200);
  // A cell is quoted when it holds ';' or '"' or begins with a space, and its quotes are doubled.
  // 1000000.0 is written as 1e+06. A missing price becomes an empty cell. "<&>" stays as it is in
  // a plain cell.
  EXPECT_EQ(goods.body, std::string(kBOM) +
                            "id;Наименование;Цена;Склад\n"
                            "1;\"Стол; \"\"Люкс\"\"\";1e+06;\" Основной\"\n"
                            "2;Стул <&>;2.5;\n");

  Answer orders = Page("/export/Заказ");
  EXPECT_EQ(orders.Header("Content-Type"), "text/csv; charset=utf-8");
  EXPECT_EQ(orders.Header("Content-Disposition"), "attachment; filename=Заказ.csv");
  EXPECT_EQ(orders.body, std::string(kBOM) +
                           "id;Номер;Товар;Строки\n"
                           "1;З-1;\"Стол; \"\"Люкс\"\"\";\"["
                           "{\"\"id\"\":1,\"\"parent_id\"\":1,\"\"Количество\"\":3,"
                           "\"\"Примечание\"\":\"\"\\u003cсрочно\\u003e \\u0026 быстро\"\",\"\"Товар\"\":\"\"Стул \\u003c\\u0026\\u003e\"\"},"
                           "{\"\"id\"\":2,\"\"parent_id\"\":1,\"\"Количество\"\":0.5,"
                           "\"\"Примечание\"\":\"\"\"\",\"\"Товар\"\":\"\"Стол; \\\"\"Люкс\\\"\"\"\"}]\"\n"
                           "2;З-2;;[]\n");
}

// Texts that a spreadsheet program would run as formulas are written after an apostrophe,
// and so is a text that itself begins with one; numbers, negative ones included, stay
// numbers.
TEST_F(CSVTest, ExportNeutralisesFormulas) {
  InsertGoods({{{"Наименование", "=HYPERLINK(\"http://evil\")"}, {"Цена", -5.0}, {"Склад", "+1+cmd|' /C calc'!A0"}},
               {{"Наименование", "@SUM(A1)"}, {"Склад", "-2+3"}},
               {{"Наименование", "\tTab"}, {"Склад", "-12.5"}},
               {{"Наименование", "\rCR"}, {"Склад", "обычный"}},
               {{"Наименование", "'=A1"}, {"Склад", "'кавычка"}}});
  Answer goods = Page("/export/Товары");
  // Traced from the inputs: "=HYPERLINK…" gets an apostrophe and is then quoted for its inner
  // quotes. The price -5 is a number and stays as it is. The text "-2+3" gets an apostrophe, while
  // the text "-12.5" does not. "\rCR" is both marked and quoted. "'=A1" and "'кавычка" each gain a
  // second apostrophe.
  EXPECT_EQ(goods.body, std::string(kBOM) +
                            "id;Наименование;Цена;Склад\n"
                            "1;\"'=HYPERLINK(\"\"http://evil\"\")\";-5;'+1+cmd|' /C calc'!A0\n"
                            "2;'@SUM(A1);;'-2+3\n"
                            "3;'\tTab;;-12.5\n"
                            "4;\"'\rCR\";;обычный\n"
                            "5;''=A1;;''кавычка\n");
}

// Importing the exported file gives back exactly the texts that were exported, whatever
// they begin with; in a file written by hand an apostrophe before a formula character is
// the spreadsheet's text mark and is dropped, one before ordinary text is kept.
TEST_F(CSVTest, NeutralisedCellsComeBackExactly) {
  // The names cover each character that triggers the mark, lone and doubled apostrophes, and texts
  // that look like numbers. A replace import of the export must return the identical "id:name"
  // list.
  const std::vector<std::string> names = {"=1+1", "+7 900", "-дефис", "@имя", "\tтаб", "'", "''", "'=A1",
                                          "'кавычка", "''=A1", "-5", "обычный", "a'b"};
  std::vector<Record> goods;
  for (const std::string& name : names) goods.push_back({{"Наименование", Value(name)}});
  InsertGoods(goods);
  std::vector<std::string> before = Goods();
  EXPECT_EQ(Import("Товары", "replace", Exported("Товары")).body,
            R"({"count":)" + std::to_string(names.size()) + R"(,"success":true})");
  EXPECT_EQ(Goods(), before);

  // The hand-written file shows the rule from the comment: "'=2+2" loses its apostrophe, and
  // "'привет" keeps it. "''дважды" loses one, because the mark before an apostrophe is dropped
  // too. A lone "'" has nothing after it and is kept.
  Answer typed = Import("Товары", "replace",
                        "Наименование\n'=2+2\n'+7\n'привет\n''дважды\n'\n");
  EXPECT_EQ(typed.body, R"({"count":5,"success":true})");
  EXPECT_EQ(Goods(), (std::vector<std::string>{"1:=2+2", "2:+7", "3:'привет", "4:'дважды", "5:'"}));
}

TEST_F(CSVTest, HierarchyIsExportedInTreeOrder) {
  InsertFolders();
  std::string file = Exported("Папки");
  // The export follows the tree depth first, not id order. Ветка (3) and its child Лист (4) come
  // before Соседка (5), and the second root Отдельная (2) comes last.
  EXPECT_EQ(file,
            "id;Наименование;Родитель\n"
            "1;Корень;\n"
            "3;Ветка;Корень\n"
            "4;Лист;Ветка\n"
            "5;Соседка;Корень\n"
            "2;Отдельная;\n");
}

TEST_F(CSVTest, ExportRefusals) {
  struct Case {
    std::string path;
    std::string login;
    int status;
    std::string text;
  } cases[] = {
      {"/export/Нет", "boss", 404, "404 page not found"},
      {"/export/Папки/", "boss", 404, "404 page not found"},
      {"/export/Товары", "guest", 403, "Товары"},
  };
  for (const Case& c : cases) {
    Answer answer = Page(c.path, c.login);
    EXPECT_EQ(answer.status, c.status) << c.path;
    EXPECT_NE(answer.body.find(c.text), std::string::npos) << c.path << ": " << answer.body;
  }
}

TEST_F(CSVTest, ExportKeepsToTheRowCondition) {
  InsertGoods({{{"Наименование", "Свой"}, {"Склад", "Основной"}},
               {{"Наименование", "Чужой"}, {"Склад", "Дальний"}},
               {{"Наименование", "Ещё свой"}, {"Склад", "Основной"}}});
  // The manager's condition Склад = 'Основной' drops record 2, and the remaining rows keep their
  // stored ids 1 and 3.
  EXPECT_EQ(Exported("Товары", "manager"),
            "id;Наименование;Цена;Склад\n"
            "1;Свой;;Основной\n"
            "3;Ещё свой;;Основной\n");
}

TEST_F(CSVTest, AppendingTheExportUpdatesEveryRecordInPlace) {
  InsertGoods({{{"Наименование", "Стол"}, {"Цена", 1000000.0}},
               {{"Наименование", "Стул"}, {"Цена", 2.5}},
               {{"Наименование", "Шкаф"}, {"Цена", 3.0}}});
  std::string file = Exported("Товары");
  file.replace(file.find("Стул"), std::string("Стул").size(), "Кресло");

  // Exported removed the mark, so it is prepended again to give the import a file exactly like a
  // downloaded one. Rows that carry an id update that record instead of adding one.
  Answer answer = Import("Товары", "append", kBOM + file);
  EXPECT_EQ(answer.body, R"({"count":3,"success":true})");
  EXPECT_EQ(Goods(), (std::vector<std::string>{"1:Стол", "2:Кресло", "3:Шкаф"}));
  // The exported 1e+06 reads back as 1000000.0, so the round trip loses nothing.
  EXPECT_EQ(Get(storage::ListFlat("Товары").value()[0], "Цена"), Value(1000000.0));
  EXPECT_EQ(Exported("Товары"), file);

  // A document's table part comes back whole, as the same rows.
  testing::internal::CaptureStdout();
  Insert("Заказ", {{"Номер", "З-1"},
                   {"Строки", Value::RecordList({{{"Товар", "2"}, {"Количество", 3.0}, {"Примечание", "<a>;\"b\""}},
                                                 {{"Товар", "1"}, {"Количество", 0.5}}})}});
  testing::internal::GetCapturedStdout();
  // Each stored row of order 1 as JSON without its row id, so the comparison is about content and
  // order only.
  auto lines = [] {
    std::vector<std::string> rows;
    const Record order = storage::GetByID("Заказ", Value(1)).value();
    for (const Value& row : Get(order, "Строки").AsList()) {
      Record cells = row.AsRecord();
      cells.erase("id");
      rows.push_back(ToJson(cells));
    }
    return rows;
  };
  const std::vector<std::string> before = lines();
  ASSERT_EQ(before.size(), 2u);
  // The count of 1 and the single stored order show that the append updated order 1 in place.
  EXPECT_EQ(Import("Заказ", "append", Exported("Заказ")).body, R"({"count":1,"success":true})");
  EXPECT_EQ(lines(), before);
  EXPECT_EQ(storage::ListFlat("Заказ").value().size(), 1u);
}

// "item=balance" of the reserve's running totals, and the same summed over its movements.
std::pair<std::vector<std::string>, std::vector<std::string>> ReserveTotalsAndSums() {
  // Runs a query and turns each row into "t=q". A failing query marks the test failed and counts
  // as no rows.
  auto lines = [](const std::string& sql) {
    std::vector<std::string> found;
    auto rows = storage::QueryRaw(sql);
    EXPECT_TRUE(rows) << sql << ": " << (rows ? "" : rows.error().message);
    for (const auto& row : rows.value_or(std::vector<Record>{}))
      found.push_back(ToText(Get(row, "t")) + "=" + ToText(Get(row, "q")));
    return found;
  };
  // The first query reads the stored running totals. The second rebuilds them from the movements
  // as the sum of _type times quantity per item. Both are rounded to six places and zero balances
  // are left out, so the two lists are equal exactly when the totals match the movements.
  return {lines(R"(SELECT "Товар" AS t, ROUND("Количество", 6) AS q FROM "Журнал_Резерв#итоги" WHERE q <> 0 ORDER BY 1)"),
          lines(R"(SELECT COALESCE("Товар", '') AS t, ROUND(TOTAL(_type * "Количество"), 6) AS q FROM "Журнал_Резерв"
                   GROUP BY 1 HAVING q <> 0 ORDER BY 1)")};
}

// A row into a posted document changes it the way the form does: saved and re-posted as
// one unit, or (without the right to post) refused for that row; "_posted" in a file is
// never taken.
TEST_F(CSVTest, ImportIntoAPostedDocumentRepostsItOrRefusesTheRow) {
  InsertGoods({{{"Наименование", "Стол"}}});
  testing::internal::CaptureStdout();
  Record order{{"Номер", Value("З-1")}, {"Строки", Value::RecordList({{{"Товар", Value("1")}, {"Количество", Value(2.0)}}})}};
  // The order is saved and posted directly with 2 of good 1, so the reserve balance starts at 2.
  auto posted = SaveDocument(*GlobalRegistry().Find("Заказ"), order, DocumentSave::With(Posting::kPost));
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(posted) << posted.error().message;
  auto reserved = [] { return storage::GetJournalBalance("Резерв", "Количество", {}); };
  ASSERT_EQ(reserved(), 2);
  // The row gives its good as "1" and a quantity of 5.
  const std::string file = "id;Номер;Строки\n1;З-1;\"[{\"\"Товар\"\":\"\"1\"\",\"\"Количество\"\":5}]\"\n";

  // keeper may change orders but lacks the right to post. The row is refused, the refusal is
  // logged, and the balance stays 2.
  Answer refused = Import("Заказ", "append", file, "keeper");
  EXPECT_EQ(refused.body, R"({"count":0,"errors":["Строка 1: Доступ запрещен: нет прав на проведение"],"failed":1,"success":true})");
  EXPECT_NE(refused.printed.find("нет прав на проведение"), std::string::npos) << refused.printed;
  EXPECT_EQ(reserved(), 2);

  EXPECT_EQ(Import("Заказ", "append", file).body, R"({"count":1,"success":true})");
  // The re-post replaces the old movement: the balance goes from 2 to 5, not to 7.
  EXPECT_EQ(reserved(), 5);
  EXPECT_EQ(storage::ConvertID(Get(storage::GetByID("Заказ", Value(1)).value(), "_posted")), 1);

  // A new document whose file says _posted 1 is stored as id 2 and stays unposted.
  EXPECT_EQ(Import("Заказ", "append", "id;Номер;_posted\n;З-2;1\n").body, R"({"count":1,"success":true})");
  EXPECT_EQ(storage::ConvertID(Get(storage::GetByID("Заказ", Value(2)).value(), "_posted")), 0);

  // Replacing the documents takes their movements with them.
  EXPECT_EQ(Import("Заказ", "replace", "Номер\nЗ-3\n").body, R"({"count":1,"success":true})");
  // After the replace only the unposted З-3 remains, and the posted order's movements are gone
  // with it, so the balance is 0.
  EXPECT_EQ(reserved(), 0);
}

// A row into a document goes the form's way: the save rules compute it, table-part
// references are written and read by name (a name of no record refuses the row), and a
// posted document is re-posted with its stock checked. The answer names every refused row.
TEST_F(CSVTest, ImportedDocumentRowsGoTheFormsWay) {
  InsertGoods({{{"Наименование", "Стол"}}, {{"Наименование", "Стул"}}});
  auto post = [](const std::string& object, Record record) {
    testing::internal::CaptureStdout();
    auto posted = SaveDocument(*GlobalRegistry().Find(object), record, DocumentSave::With(Posting::kPost));
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(posted) << posted.error().message;
  };
  post("Поступление", {{"Строки", Value::RecordList({{{"Товар", Value("1")}, {"Количество", Value(5.0)}}})}});
  // A receipt of 5 and a posted shipment of 2 of good 1 leave a stock of 3.
  post("Отгрузка", {{"Номер", Value("О-1")}, {"Итого", Value(20.0)},
                    {"Строки", Value::RecordList({{{"Товар", Value("1")}, {"Количество", Value(2.0)}, {"Цена", Value(10.0)}, {"Стоимость", Value(20.0)}}})}});
  auto stock = [] { return storage::GetJournalBalance("Склад", "Количество", {}); };
  ASSERT_EQ(stock(), 3);
  auto sale = [] { return storage::GetByID("Отгрузка", Value(1)).value(); };

  const std::string exported = Exported("Отгрузка");
  // The row's Товар is exported as the name "Стол", and its keys are sorted.
  EXPECT_EQ(exported,
            "id;Номер;Итого;Строки\n"
            "1;О-1;20;\"[{\"\"id\"\":1,\"\"parent_id\"\":1,\"\"Количество\"\":2,\"\"Стоимость\"\":20,\"\"Товар\"\":\"\"Стол\"\","
            "\"\"Цена\"\":10}]\"\n");
  auto edited = [&](const std::string& product, int quantity) {
    std::string file = exported;
    file.replace(file.find("Стол"), std::string("Стол").size(), product);
    // Keys are sorted, so the first ":2," is Количество: id and parent_id are both ":1,". For
    // example, edited("Стул", 4) names good 2 and sets the quantity to 4.
    file.replace(file.find(":2,"), 3, ":" + std::to_string(quantity) + ",");
    return file;
  };

  // Four at 25 by hand: computed by the save rules and re-posted.
  EXPECT_EQ(Import("Отгрузка", "append", edited("Стол", 4)).body, R"({"count":1,"success":true})");
  // Posting replaces the old 2, so 5 − 4 = 1. The save rules recompute the total as 4 × 10 = 40
  // instead of keeping the 20 from the file.
  EXPECT_EQ(stock(), 1);
  EXPECT_EQ(Get(sale(), "Итого"), Value(40.0));
  const Record row = Get(sale(), "Строки").AsList().front().AsRecord();
  // The name from the file is stored as the good's id.
  EXPECT_EQ(ToText(Get(row, "Товар")), "1");
  EXPECT_EQ(Get(row, "Стоимость"), Value(40.0));
  EXPECT_EQ(storage::ConvertID(Get(sale(), "_posted")), 1);

  struct Refusal {
    std::string file;
    std::string reason;
  } refusals[] = {
      {edited("Стол", 9),
       "Строка 1: Ошибка проведения: Недостаточно остатка 'Стол' на складе: имеется 5, требуется 9, не хватает 4"},
      {edited("Стлу", 1),
       "Строка 1: Запись не сохранена, не найдены выбранные значения: Строки, строка 1, «Товар»: «Стлу» не найдено в "
       "«Товары»"},
  };
  for (const Refusal& refusal : refusals) {
    Answer answer = Import("Отгрузка", "append", refusal.file);
    const json expected = {{"count", 0}, {"errors", json::array({refusal.reason})}, {"failed", 1}, {"success", true}};
    EXPECT_EQ(answer.Json(), expected) << answer.body;
    EXPECT_EQ(stock(), 1);
    EXPECT_EQ(Get(sale(), "Итого"), Value(40.0));
  }
  EXPECT_EQ(storage::ListFlat("Товары").value().size(), 2u) << "a name of no record made no record";
}

// The running totals of a register under balance control follow every import that changes
// its movements: rows imported into the register itself, documents re-posted by an append
// (a row refused by the balance control rolled back alone), the register replaced.
TEST_F(CSVTest, ImportsKeepTheRunningTotalsOfTheRegister) {
  InsertGoods({{{"Наименование", "Стол"}}, {{"Наименование", "Стул"}}});
  testing::internal::CaptureStdout();
  for (const char* item : {"1", "2"}) {
    Record order{{"Номер", Value(std::string("З-") + item)},
                 {"Строки", Value::RecordList({{{"Товар", Value(item)}, {"Количество", Value(2.0)}}})}};
    // Two posted orders of 2 each, one per good, give a reserve total of 4.
    ASSERT_TRUE(SaveDocument(*GlobalRegistry().Find("Заказ"), order, DocumentSave::With(Posting::kPost)));
  }
  testing::internal::GetCapturedStdout();
  // Checks that the stored totals match the movements, that some balance is left, and what the
  // overall balance is.
  auto expect_balances = [&](const std::string& step, double total) {
    auto [kept, summed] = ReserveTotalsAndSums();
    EXPECT_EQ(kept, summed) << step;
    EXPECT_FALSE(kept.empty()) << step;
    EXPECT_EQ(storage::GetJournalBalance("Резерв", "Количество", {}), total) << step;
  };
  expect_balances("posted", 4);
  // Rows written into the register: _type 1 adds 3 of good 1 and _type -1 removes 1 of good 2, so
  // 4 + 3 − 1 = 6.
  EXPECT_EQ(Import("Резерв", "append", "_type;Товар;Количество\n1;1;3\n-1;2;1\n").body, R"({"count":2,"success":true})");
  expect_balances("rows of the register", 6);
  // The first row would take the 2 chairs of З-2 back from a balance of 1: refused alone.
  const std::string file =
      "id;Номер;Строки\n2;З-2;\"[{\"\"Товар\"\":\"\"1\"\",\"\"Количество\"\":1}]\"\n"
      "1;З-1;\"[{\"\"Товар\"\":\"\"2\"\",\"\"Количество\"\":5}]\"\n";
  // Before this file, good 1 holds 5 and good 2 holds 1. The second row turns З-1 from 2 of good 1
  // into 5 of good 2, giving 3 and 6. That is a total of 9, with the refused first row leaving З-2
  // as it was.
  const json answer = Import("Заказ", "append", file).Json();
  EXPECT_EQ(answer["count"], 1);
  EXPECT_EQ(answer["failed"], 1);
  EXPECT_NE(answer.dump().find("Недостаточно остатка"), std::string::npos) << answer.dump();
  expect_balances("re-posted by an append", 9);
  // Replacing the register leaves only the file's single movement, so the balance is 4.
  EXPECT_EQ(Import("Резерв", "replace", "_type;Товар;Количество\n1;1;4\n").body, R"({"count":1,"success":true})");
  expect_balances("register replaced", 4);
}

TEST_F(CSVTest, SpreadsheetFileWithByteOrderMarkAndBlanksInHeaders) {
  InsertGoods({{{"Наименование", "Стол"}}, {{"Наименование", "Стул"}}});
  // The mark, the spaces around a header name and CRLF line ends are all accepted. The row with id
  // 2 updates Стул, and the row with an empty id is added as 3.
  Answer answer = Import("Товары", "append", std::string(kBOM) + "id; Наименование ;Цена\r\n2;Кресло;7\r\n;Новый;\r\n");
  EXPECT_EQ(answer.body, R"({"count":2,"success":true})");
  EXPECT_EQ(Goods(), (std::vector<std::string>{"1:Стол", "2:Кресло", "3:Новый"}));
}

TEST_F(CSVTest, ReplaceLeavesExactlyTheFileNumberedFromOne) {
  InsertGoods({{{"Наименование", "Старый 1"}}, {{"Наименование", "Старый 2"}}, {{"Наименование", "Старый 3"}}});
  // The ids 7 and 9 in the file are not kept: after the replace the records are numbered from 1
  // again.
  Answer answer = Import("Товары", "replace", std::string(kBOM) + "id;Наименование;Цена\n7;Новый А;1\n9;Новый Б;1e+06\n");
  EXPECT_EQ(answer.body, R"({"count":2,"success":true})");
  EXPECT_EQ(Goods(), (std::vector<std::string>{"1:Новый А", "2:Новый Б"}));
  EXPECT_EQ(Get(storage::ListFlat("Товары").value()[1], "Цена"), Value(1000000.0));
}

// A replace that changes another table too (here a trigger written in the configuration's
// SQL) leaves the list pages of both tables counted right.
TEST_F(CSVTest, ReplaceLeavesEveryListPageCountedRight) {
  std::vector<Record> goods;
  // Twenty-one goods fill two list pages while the empty order list shows one, which puts the page
  // size between 11 and 20.
  for (int i = 1; i <= 21; ++i) goods.push_back({{"Наименование", Value("Старый " + std::to_string(i))}});
  InsertGoods(goods);
  // The trigger adds an order for each deleted good, so the replace changes a second table too.
  ASSERT_TRUE(storage::QueryRaw(R"(CREATE TRIGGER "журнал" AFTER DELETE ON "Товары" BEGIN )"
                                R"(INSERT INTO "Заказ" ("Номер") VALUES (OLD."Наименование"); END)"));
  auto total_pages = [&](const std::string& object) {
    const std::string body = Page("/list/" + object).body;
    const size_t at = body.find("data-total-pages=\"");
    // 18 is the length of data-total-pages=" and the value runs to the next quote. "?" stands for
    // a page without the attribute.
    return at == std::string::npos ? std::string("?") : body.substr(at + 18, body.find('"', at + 18) - at - 18);
  };
  EXPECT_EQ(total_pages("Товары"), "2");
  EXPECT_EQ(total_pages("Заказ"), "1");
  EXPECT_EQ(Import("Товары", "replace", "Наименование\nНовый\n").body, R"({"count":1,"success":true})");
  EXPECT_EQ(total_pages("Товары"), "1");
  // After the replace one good remains, and the 21 orders the trigger added now fill two pages.
  EXPECT_EQ(total_pages("Заказ"), "2");
}

// SQLite ends the whole transaction on some failures (here a trigger's RAISE(ROLLBACK); a
// full disk or an I/O error do the same): the import stops there and stores nothing, in
// either mode, and says so; no row after the failure is committed on its own.
TEST_F(CSVTest, AnImportWhoseTransactionSQLiteEndedStoresNothing) {
  InsertGoods({{{"Наименование", "Стол"}}});
  // RAISE(ROLLBACK) in SQLite ends the whole enclosing transaction, not only the failing
  // statement.
  ASSERT_TRUE(storage::QueryRaw(R"(CREATE TRIGGER "обрыв" BEFORE INSERT ON "Товары" BEGIN )"
                                R"(SELECT RAISE(ROLLBACK, 'диск полон') WHERE NEW."Наименование" = 'Сбой'; END)"));
  for (const char* mode : {"append", "replace"}) {
    // "Первый" is written before the failing row, and "После" comes after it.
    const Answer answer = Import("Товары", mode, "Наименование\nПервый\nСбой\nПосле\n");
    EXPECT_EQ(answer.Json()["success"], false) << mode << ": " << answer.body;
    EXPECT_TRUE(answer.Json().value("error", "").starts_with("Ошибка записи данных: ")) << mode;
    // Neither mode keeps "Первый", and replace has not removed Стол either.
    EXPECT_EQ(Goods(), (std::vector<std::string>{"1:Стол"})) << mode;
  }
  // The database takes writes again afterwards.
  EXPECT_EQ(Import("Товары", "append", "Наименование\nПосле\n").body, R"({"count":1,"success":true})");
  // The new record gets id 2, so the inserts that were rolled back did not move the id counter.
  EXPECT_EQ(Goods(), (std::vector<std::string>{"1:Стол", "2:После"}));
}

TEST_F(CSVTest, ShuffledHierarchyImportsOverSeveralPasses) {
  InsertFolders();
  const auto before = Folders();
  std::string file = Exported("Папки");
  // Children first: the header, then the data lines in reverse.
  std::vector<std::string> lines;
  // Splits into lines that keep their '\n'. The export ends with one, so no text is left over
  // after the last line.
  for (size_t start = 0, end; (end = file.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(file.substr(start, end - start + 1));
  // Starting at begin() + 1 keeps the header in first place.
  std::reverse(lines.begin() + 1, lines.end());
  std::string shuffled;
  for (const auto& line : lines) shuffled += line;

  for (const char* mode : {"replace", "append"}) {
    Answer answer = Import("Папки", mode, shuffled);
    // Both modes rebuild the same tree from the reversed file without logging a missing parent.
    EXPECT_EQ(answer.body, R"({"count":5,"success":true})") << mode;
    EXPECT_EQ(Folders(), before) << mode;
    EXPECT_EQ(answer.printed.find("не найден родитель"), std::string::npos) << answer.printed;
  }
}

TEST_F(CSVTest, RowWhoseParentIsFoundNowhereIsSkipped) {
  // Ветка appears before its parent Корень and is still resolved. Only Сирота, whose parent exists
  // in neither the file nor the table, is refused.
  Answer answer = Import("Папки", "append",
                         "id;Наименование;Родитель\n"
                         ";Сирота;Нигде\n"
                         ";Ветка;Корень\n"
                         ";Корень;\n"
                         ";Лист;Ветка\n");
  // Rows are counted from 1 after the header, so Сирота is row 1.
  EXPECT_EQ(answer.body, R"({"count":3,"errors":["Строка 1: не найден родитель «Нигде»"],"failed":1,"success":true})");
  EXPECT_NE(answer.printed.find("[CSV] Пропущена строка 1 в Папки: не найден родитель 'Нигде'\n"), std::string::npos)
      << answer.printed;
  EXPECT_EQ(Folders(), (std::set<std::pair<std::string, std::string>>{
                           {"Корень", ""}, {"Ветка", "Корень"}, {"Лист", "Ветка"}}));
}

TEST_F(CSVTest, TablePartCellsBecomeRows) {
  InsertGoods({{{"Наименование", "Стол"}}, {{"Наименование", "Стул"}}});
  Answer answer = Import("Заказ", "append",
                         "Номер;Строки\n"
                         "З-1;\"[{\"\"Товар\"\":\"\"1\"\",\"\"Количество\"\":2},{\"\"Товар\"\":\"\"2\"\",\"\"Количество\"\":3.5}]\"\n"
                         "З-2;[не JSON\n"
                         "З-3;[]\n"
                         "З-4;[1,2]\n"
                         "З-5;\n");
  // Rows 2 and 4 are refused, an unfinished array and an array of numbers. "[]" and the empty cell
  // both save an order without rows.
  EXPECT_EQ(answer.body, R"({"count":3,"errors":["Строка 2: табличная часть «Строки»: ожидается список строк в )"
                         R"(формате JSON","Строка 4: табличная часть «Строки»: ожидается список строк в формате )"
                         R"(JSON"],"failed":2,"success":true})");
  EXPECT_NE(answer.printed.find("[CSV] Ошибка импорта строки 2 в Заказ: "), std::string::npos) << answer.printed;
  Record first = storage::GetByID("Заказ", Value(1)).value();
  ASSERT_TRUE(Get(first, "Строки").IsList());
  const ValueList& rows = Get(first, "Строки").AsList();
  ASSERT_EQ(rows.size(), 2u);
  // A good given as the text "1" is stored as "1", and a quantity of 3.5 keeps its fraction.
  EXPECT_EQ(Get(rows[0].AsRecord(), "Товар"), Value("1"));
  EXPECT_EQ(Get(rows[1].AsRecord(), "Количество"), Value(3.5));
  // Refused rows take no id, so З-3 is order 2 and З-5 is order 3.
  Record third = storage::GetByID("Заказ", Value(2)).value();
  EXPECT_EQ(Get(third, "Номер"), Value("З-3"));
  EXPECT_TRUE(Get(third, "Строки").AsList().empty());
  // An empty cell saves the document without rows.
  Record fifth = storage::GetByID("Заказ", Value(3)).value();
  EXPECT_EQ(Get(fifth, "Номер"), Value("З-5"));
  EXPECT_TRUE(Get(fifth, "Строки").AsList().empty());
}

TEST_F(CSVTest, MalformedFileIsRefusedAndNothingIsDeleted) {
  InsertGoods({{{"Наименование", "Стол"}}, {{"Наименование", "Стул"}}});
  // The third record has two fields against three headers.
  Answer answer = Import("Товары", "replace", "id;Наименование;Цена\n1;А;1\n2;Б\n");
  EXPECT_EQ(answer.status, 200);
  // The whole file is refused before anything is written, still with status 200. "запись 3 (строка
  // 3)" counts the header as record 1.
  EXPECT_EQ(answer.Json(), json::parse(R"({"success":false,"error":"Ошибка CSV: запись 3 (строка 3): полей 2, а в заголовке 3"})"));
  EXPECT_NE(answer.printed.find("[CSV] Ошибка чтения CSV Товары: запись 3 (строка 3): полей 2, а в заголовке 3\n"),
            std::string::npos)
      << answer.printed;
  EXPECT_EQ(Goods(), (std::vector<std::string>{"1:Стол", "2:Стул"}));
}

TEST_F(CSVTest, ReplaceWhoseEveryRowFailsKeepsTheOldRecords) {
  InsertGoods({{{"Наименование", "Стол"}}, {{"Наименование", "Стул"}}});
  const std::string file = "Название;Цена\nА;1\nБ;2\n";
  // Every row names a column the table lacks, so no row is stored.
  Answer replaced = Import("Товары", "replace", file);
  EXPECT_EQ(replaced.Json(),
            json::parse(R"({"success":false,"error":"Ни одна строка файла не импортирована; прежние записи оставлены )"
                        R"(без изменений\nСтрока 1: ошибка вставки основной записи: в таблице «Товары» нет поля )"
                        R"(«Название»\nСтрока 2: ошибка вставки основной записи: в таблице «Товары» нет поля «Название»"})"));
  EXPECT_NE(replaced.printed.find("[CSV] Ошибка импорта строки 2 в Товары: "), std::string::npos) << replaced.printed;
  // The replace is undone as a whole, and the old records stay.
  EXPECT_EQ(Goods(), (std::vector<std::string>{"1:Стол", "2:Стул"}));
  // The next record still gets the next id: the emptying was undone, counters included.
  InsertGoods({{{"Наименование", "Шкаф"}}});
  EXPECT_EQ(Goods(), (std::vector<std::string>{"1:Стол", "2:Стул", "3:Шкаф"}));

  // Appending the same file adds nothing and says so with a count of 0.
  EXPECT_EQ(Import("Товары", "append", file).body, R"({"count":0,"errors":["Строка 1: ошибка вставки основной записи: )"
                                                   R"(в таблице «Товары» нет поля «Название»","Строка 2: ошибка )"
                                                   R"(вставки основной записи: в таблице «Товары» нет поля )"
                                                   R"(«Название»"],"failed":2,"success":true})");
}

// The cases run one after another on the same table, and each sees what the cases before it left.
// The file changes records 1 and 2 and adds one without an id.
TEST_F(CSVTest, RightsAndRowConditionsOfTheImporter) {
  InsertGoods({{{"Наименование", "Свой"}, {"Склад", "Основной"}}, {{"Наименование", "Чужой"}, {"Склад", "Дальний"}}});
  const std::string file = "id;Наименование;Склад\n1;Свой изменён;Основной\n2;Чужой изменён;Дальний\n;Новый;Основной\n";
  struct Case {
    std::string login;
    std::string mode;
    std::string answer;
    std::vector<std::string> goods;
  } cases[] = {
      {"guest", "append", R"({"error":"Доступ запрещен: нет прав на создание","success":false})",
       {"1:Свой", "2:Чужой"}},
      {"keeper", "replace", R"({"error":"Доступ запрещен: нет прав на удаление!","success":false})",
       {"1:Свой", "2:Чужой"}},
      {"manager", "replace",
       R"({"error":"Доступ запрещен: замена списка недоступна при ограничении доступа к записям","success":false})",
       {"1:Свой", "2:Чужой"}},
      // May add but not change: only the new record is saved.
      {"keeper", "append",
       R"({"count":1,"errors":["Строка 1: Доступ запрещен: нет прав на изменение","Строка 2: Доступ запрещен: нет )"
       R"(прав на изменение"],"failed":2,"success":true})",
       {"1:Свой", "2:Чужой", "3:Новый"}},
      // May change only what the condition shows.
      {"manager", "append",
       R"json({"count":2,"errors":["Строка 2: Доступ запрещен: запись недоступна (RLS Запрет)"],"failed":1,"success":true})json",
       {"1:Свой изменён", "2:Чужой", "3:Новый", "4:Новый"}},
  };
  for (const Case& c : cases) {
    Answer answer = Import("Товары", c.mode, file, c.login);
    EXPECT_EQ(answer.body, c.answer) << c.login << " " << c.mode;
    EXPECT_EQ(Goods(), c.goods) << c.login << " " << c.mode;
  }
  // These runs are repeated only to read the logged lines. They change the table again, but
  // nothing after them checks it.
  Answer keeper = Import("Товары", "append", file, "keeper");
  EXPECT_NE(keeper.printed.find("[CSV] Ошибка импорта строки 1 в Товары: Доступ запрещен: нет прав на изменение\n"),
            std::string::npos)
      << keeper.printed;
  Answer manager = Import("Товары", "append", file, "manager");
  EXPECT_NE(manager.printed.find(
                "[CSV] Ошибка импорта строки 2 в Товары: Доступ запрещен: запись недоступна (RLS Запрет)\n"),
            std::string::npos)
      << manager.printed;
}

TEST_F(CSVTest, ImportRefusesWhatIsNoImport) {
  InsertGoods({{{"Наименование", "Стол"}}});
  const std::string empty_answer = R"({"error":"Файл пуст или нет заголовков","success":false})";
  struct Case {
    std::string name;
    Answer answer;
    int status;
    std::string body;
  } cases[] = {
      {"GET", Page("/import/Товары?mode=append"), 405, "Method not allowed"},
      {"unknown object", Import("Нет", "append", "id\n1\n"), 404, "Объект не найден"},
      {"no file", Send("/import/Товары", {{"data", "id\n1\n", "", ""}}), 400, "Invalid file"},
      {"file field without a file", Send("/import/Товары", {{"file", "id\n1\n", "", ""}}), 400, "Invalid file"},
      {"empty file", Import("Товары", "replace", ""), 200, empty_answer},
      {"blank lines", Import("Товары", "replace", "\r\n\n"), 200, empty_answer},
      {"header only", Import("Товары", "replace", std::string(kBOM) + "id;Наименование\n"), 200, empty_answer},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.answer.status, c.status) << c.name;
    EXPECT_EQ(c.answer.body, c.body) << c.name;
  }
  EXPECT_EQ(Goods(), std::vector<std::string>{"1:Стол"});
}

// The lists one after another.
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> lists) {
  std::vector<std::string> all;
  // Appends each list in turn and keeps the order.
  for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
  return all;
}

// What an import writes to the log, line by line and in order, with the time stamps left out:
// the save rules' lines, the storage's and the refusals of each row.
TEST_F(CSVTest, ImportLogsEveryRowInOrder) {
  InsertGoods({{{"Наименование", "Стол"}, {"Цена", 1.0}}});
  // The first pattern strips terminal colour codes. The second replaces a leading "[date time] "
  // stamp with "[T] ", so the lines compare the same on every run.
  const std::regex colour("\x1b\\[[0-9;]*m"), stamp(R"(^\[\d{4}-\d\d-\d\d [\d:.]+\] )");
  auto lines = [&](const std::string& printed) {
    std::vector<std::string> found;
    size_t start = 0;
    // Only lines that end in '\n' are collected.
    for (size_t end; (end = printed.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = std::regex_replace(printed.substr(start, end - start), colour, "");
      found.push_back(std::regex_replace(line, stamp, "[T] "));
    }
    return found;
  };
  struct Case {
    std::string object, mode, file;
    std::string answer;
    std::vector<std::string> logged;
  };
  // The lines of one run of the save rules of Отгрузка.
  const std::vector<std::string> shipment_rules = {
      "[T] [SYS] Начало выполнения ЛОГИКИ для Отгрузка: ПЕРЕД_СОХРАНЕНИЕМ",
      "[T] [SYS] Начало выполнения ЛОГИКИ для Отгрузка: ПРИ_СОХРАНЕНИИ",
      R"([T] [SYS]   => [AST] ОПЕРАТОР: ЦИКЛ | ЦЕЛЬ: 'data.Строки' | ВЫРАЖЕНИЕ: '[{"Type":"ВЫЧИСЛИТЬ","Target":"Строка.Стоимость","Formula":"Строка.Количество * Строка.Цена","Literal":"","Movement":{"journal_name":"","type":"","debit_account":"","credit_account":"","table_part":"","mappings":null},"Actions":null}]')",
      "[T] [SYS] Выполнение оператора ЦИКЛ ПО: data.Строки КАК Строка",
      "[T] [SYS] ЦИКЛ ПО: Итерация 1",
      "[T] [SYS] Вычисление: Строка.Стоимость = Строка.Количество * Строка.Цена",
      "[T] [SYS]   => [AST] ОПЕРАТОР: ВЫЧИСЛИТЬ | ЦЕЛЬ: 'data.Итого' | ВЫРАЖЕНИЕ: ''",
      "[T] [SYS] Вычисление: data.Итого = СУММА ( data.Строки , Стоимость )"};
  const std::vector<Case> cases = {
      {"Товары", "append", "id;Наименование;Цена\n1;Кресло;2,5\n;Шкаф\x01;3\n7;\"Нет\nтакого\";4\n", R"({"count":3,"success":true})",
       {
        "[MIDDLEWARE] Доступ разрешен: /import/Товары (Пользователь: boss)",
        "[RLS DEBUG] Запрос фильтра для пользователя 'boss', объект 'Товары'",
        "[RLS DEBUG] Пользователь 'boss' - Администратор или не найден. RLS отключен.",
        "[T] [SYS] Начало выполнения ЛОГИКИ для Товары: ПЕРЕД_СОХРАНЕНИЕМ",
        "[T] [SYS] Начало выполнения ЛОГИКИ для Товары: ПРИ_СОХРАНЕНИИ",
        "[Storage] Запись обновлена: Товары (id: 1)",
        "[T] [SYS] Начало выполнения ЛОГИКИ для Товары: ПЕРЕД_СОХРАНЕНИЕМ",
        "[T] [SYS] Начало выполнения ЛОГИКИ для Товары: ПРИ_СОХРАНЕНИИ",
        "[Storage] Новая запись: Товары (id: 2)",
        "[T] [SYS] Начало выполнения ЛОГИКИ для Товары: ПЕРЕД_СОХРАНЕНИЕМ",
        "[T] [SYS] Начало выполнения ЛОГИКИ для Товары: ПРИ_СОХРАНЕНИИ",
        "[Storage] Запись Товары (id: 7) не найдена для UPDATE, будет выполнена попытка INSERT."}},
      {"Отгрузка", "append",
       "Номер;Строки\nО-1;\"[{\"\"Товар\"\":\"\"Кресло\"\",\"\"Количество\"\":2,\"\"Цена\"\":3}]\"\n"
       "О-2;\"[{\"\"Количество\"\":1}]\"\nО-3;[1]\n",
       R"({"count":1,"errors":["Строка 2: Запись не сохранена: Строки, строка 1: не заполнено обязательное поле «Товар»",)"
       R"("Строка 3: табличная часть «Строки»: ожидается список строк в формате JSON"],"failed":2,"success":true})",
       Joined({{"[MIDDLEWARE] Доступ разрешен: /import/Отгрузка (Пользователь: boss)",
                "[RLS DEBUG] Запрос фильтра для пользователя 'boss', объект 'Товары'",
                "[RLS DEBUG] Пользователь 'boss' - Администратор или не найден. RLS отключен."},
               shipment_rules,
               {"[Storage] Новая запись: Отгрузка (id: 1)",
                "[RLS DEBUG] Запрос фильтра для пользователя 'boss', объект 'Отгрузка'",
                "[RLS DEBUG] Пользователь 'boss' - Администратор или не найден. RLS отключен."},
               shipment_rules,
               {"[CSV] Ошибка импорта строки 2 в Отгрузка: Запись не сохранена:<br>Строки, строка 1: не заполнено "
                "обязательное поле «Товар»",
                "[CSV] Ошибка импорта строки 3 в Отгрузка: табличная часть «Строки»: ожидается список строк в формате "
                "JSON"}})},
      {"Товары", "replace", "Наименование;Цена\nДиван;5\n", R"({"count":1,"success":true})",
       {
        "[MIDDLEWARE] Доступ разрешен: /import/Товары (Пользователь: boss)",
        "[RLS DEBUG] Запрос фильтра для пользователя 'boss', объект 'Товары'",
        "[RLS DEBUG] Пользователь 'boss' - Администратор или не найден. RLS отключен.",
        "[T] [SYS] Начало выполнения ЛОГИКИ для Товары: ПЕРЕД_СОХРАНЕНИЕМ",
        "[T] [SYS] Начало выполнения ЛОГИКИ для Товары: ПРИ_СОХРАНЕНИИ",
        "[Storage] Новая запись: Товары (id: 1)"}},
  };
  for (const Case& c : cases) {
    Answer answer = Import(c.object, c.mode, c.file);
    EXPECT_EQ(answer.body, c.answer) << c.object << " " << c.mode;
    EXPECT_EQ(lines(answer.printed), c.logged) << c.object << " " << c.mode;
  }
}

// The cells of a row count in the file's order: of a repeated header the last one, of two
// refused table parts the first one tells why.
TEST_F(CSVTest, ImportTakesTheCellsInTheFilesOrder) {
  struct Case {
    std::string file, answer, number, parts;
  };
  // Case 1 has Номер twice, and the later К-2 wins. Each table part is matched by its header
  // wherever it stands. In cases 2 and 3 both parts are invalid, and only the part whose column
  // comes first is reported.
  const std::vector<Case> cases = {
      {"Упаковка;Номер;Детали;Номер\n"
       "\"[{\"\"Коробка\"\":\"\"Б\"\"}]\";К-1;\"[{\"\"Деталь\"\":\"\"Д\"\"}]\";К-2\n",
       R"({"count":1,"success":true})", "К-2", "Д/Б"},
      {"Упаковка;Номер;Детали\n[1];К-3;нет\n",
       R"({"count":0,"errors":["Строка 1: табличная часть «Упаковка»: ожидается список строк в формате JSON"],)"
       R"("failed":1,"success":true})",
       "", ""},
      {"Детали;Упаковка;Номер\nнет;[1];К-4\n",
       R"({"count":0,"errors":["Строка 1: табличная часть «Детали»: ожидается список строк в формате JSON"],)"
       R"("failed":1,"success":true})",
       "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Import("Комплект", "append", c.file).body, c.answer) << c.file;
    // Refused cases store nothing, so there is no kit to read.
    if (c.number.empty()) continue;
    const Record kit = storage::GetByID("Комплект", Value(1)).value();
    EXPECT_EQ(Get(kit, "Номер"), Value(c.number));
    const std::string parts = ToText(Get(Get(kit, "Детали").AsList().at(0).AsRecord(), "Деталь")) + "/" +
                              ToText(Get(Get(kit, "Упаковка").AsList().at(0).AsRecord(), "Коробка"));
    EXPECT_EQ(parts, c.parts);
  }
}

// Odd table-part cells: each replaces the documents with one; a refused one keeps the rows
// before it.
TEST_F(CSVTest, OddTablePartCellsAnswerAndStoreAlike) {
  struct Case {
    std::string cell, answer, rows;
  };
  // A refused replace keeps the documents from before, so each case's expected rows are whatever
  // the last saved case stored.
  const std::string refused =
      R"({"error":"Ни одна строка файла не импортирована; прежние записи оставлены без изменений\nСтрока 1: )"
      R"(табличная часть «Детали»: ожидается список строк в формате JSON","success":false})";
  const std::string saved = R"({"count":1,"success":true})";
  // The cell as the file holds it (quoted, its quotes doubled), the answer, the stored rows.
  const std::vector<Case> cases = {
      {R"()", saved, R"([])"},
      {R"(  )", saved, R"([])"},
      {R"([])", saved, R"([])"},
      {R"( [ ] )", saved, R"([])"},
      {R"({})", refused, R"([])"},
      {R"([{}])", saved, R"("[{""id"":1,""parent_id"":1,""Деталь"":""""}]")"},
      {R"([1])", refused, R"("[{""id"":1,""parent_id"":1,""Деталь"":""""}]")"},
      {R"([{},1])", refused, R"("[{""id"":1,""parent_id"":1,""Деталь"":""""}]")"},
      {R"([[{}]])", refused, R"("[{""id"":1,""parent_id"":1,""Деталь"":""""}]")"},
      {R"("[{""Деталь"":{""a"":[1,{""b"":null}]}}]")", R"({"error":"Ни одна строка файла не импортирована; прежние записи оставлены без изменений\nСтрока 1: ошибка сохранения табличной части Детали: значение параметра 2 нельзя записать в базу данных: структура","success":false})", R"("[{""id"":1,""parent_id"":1,""Деталь"":""""}]")"},
      {R"("[{""Деталь"":""007""},{""Деталь"":7},{""Деталь"":-0.50}]")", saved, R"("[{""id"":1,""parent_id"":1,""Деталь"":""007""},{""id"":2,""parent_id"":1,""Деталь"":""7.0""},{""id"":3,""parent_id"":1,""Деталь"":""-0.5""}]")"},
      {R"("[{""Деталь"":true},{""Деталь"":null}]")", saved, R"("[{""id"":1,""parent_id"":1,""Деталь"":""1""},{""id"":2,""parent_id"":1,""Деталь"":""""}]")"},
      {R"("[{""Нет"":""x""}]")", R"({"error":"Ни одна строка файла не импортирована; прежние записи оставлены без изменений\nСтрока 1: ошибка сохранения табличной части Детали: в таблице «Комплект_Детали» нет поля «Нет»","success":false})", R"("[{""id"":1,""parent_id"":1,""Деталь"":""1""},{""id"":2,""parent_id"":1,""Деталь"":""""}]")"},
      {R"("[{""Деталь"":""а"",""Деталь"":""б""}]")", saved, R"("[{""id"":1,""parent_id"":1,""Деталь"":""б""}]")"},
      {R"("[{""Деталь"":}]")", refused, R"("[{""id"":1,""parent_id"":1,""Деталь"":""б""}]")"},
      {R"("[{""Деталь"":""а""}")", refused, R"("[{""id"":1,""parent_id"":1,""Деталь"":""б""}]")"},
      {R"("[{""Деталь"":""\ud800""}]")", refused, R"("[{""id"":1,""parent_id"":1,""Деталь"":""б""}]")"},
      {R"("[{""Деталь"":""\u0416\n""}]")", saved, R"("[{""id"":1,""parent_id"":1,""Деталь"":""Ж\n""}]")"},
      {R"("[{""Деталь"":1e400}]")", refused, R"("[{""id"":1,""parent_id"":1,""Деталь"":""Ж\n""}]")"},
      {R"("[{""Деталь"":123456789012345678901234567890}]")", saved, R"("[{""id"":1,""parent_id"":1,""Деталь"":""1.23456789012346e+29""}]")"},
      {R"("[{""Деталь"":18446744073709551615},{""Деталь"":-9223372036854775808}]")", saved, R"("[{""id"":1,""parent_id"":1,""Деталь"":""1.84467440737096e+19""},{""id"":2,""parent_id"":1,""Деталь"":""-9.22337203685478e+18""}]")"},
      {R"("[{""id"":99,""parent_id"":42,""Деталь"":""д""}]")", saved, R"("[{""id"":1,""parent_id"":1,""Деталь"":""д""}]")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Import("Комплект", "replace", "Номер;Детали\nК-1;" + c.cell + "\n").body, c.answer) << c.cell;
    // Упаковка is never given, so it exports as [] in every case.
    EXPECT_EQ(Exported("Комплект"), "id;Номер;Детали;Упаковка\n1;К-1;" + c.rows + ";[]\n") << c.cell;
  }
}

}  // namespace
}  // namespace vorn::test
