// The report page over a small configuration: which reports open for whom, the parameters
// as the query receives them (dates, references, quotes and attempts to change the SQL),
// paging, a failing query and a failing count.
#include <gtest/gtest.h>

#include <httplib.h>

#include "http/configured_fixture.h"
#include "http/pages_fixture.h"

namespace vorn::test {
namespace {

// Кладовщик may read only Склады and ВсеСклады, so Эхо is refused to keeper. Эхо returns each
// parameter as a column, and Текст is placed both inside quotes and without them. The two
// СкладПоИмени reports filter on a quoted and an unquoted placeholder. Сломанный selects from a
// missing table, and the count of БезПодсчета yields a total of 0.
const char* const kConfig = R"(РОЛЬ Кладовщик
    ДОСТУП Склады ЧТЕНИЕ
    ДОСТУП ВсеСклады ЧТЕНИЕ
КОНЕЦ_РОЛИ

ПОЛЬЗОВАТЕЛЬ boss
    РОЛЬ Администратор
    ПАРОЛЬ 'boss-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

ПОЛЬЗОВАТЕЛЬ keeper
    РОЛЬ Кладовщик
    ПАРОЛЬ 'keeper-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

КОЛЛЕКЦИЯ Склады
    ПОЛЕ Наименование СТРОКА
    ПОЛЕ Выручка ЧИСЛО
КОНЕЦ

ОТЧЁТ Эхо
    ПАРАМЕТР ДатаС ДАТА
    ПАРАМЕТР ДатаПо ДАТАВРЕМЯ
    ПАРАМЕТР Склад ВЫБОР Склады
    ПАРАМЕТР Текст СТРОКА
    ЗАПРОС "SELECT '{{ДатаС}}' AS С, '{{ДатаПо}}' AS По, '{{Склад}}' AS Склад, '{{Текст}}' AS ВКавычках, {{Текст}} AS БезКавычек"
    КОЛОНКА С СТРОКА
    КОЛОНКА По СТРОКА
    КОЛОНКА Склад СТРОКА
    КОЛОНКА ВКавычках СТРОКА
    КОЛОНКА БезКавычек СТРОКА
КОНЕЦ

ОТЧЁТ СкладПоИмени
    ПАРАМЕТР Имя СТРОКА
    ЗАПРОС "SELECT Наименование FROM Склады WHERE Наименование = '{{Имя}}' ORDER BY id"
    КОЛОНКА Наименование СТРОКА
КОНЕЦ

ОТЧЁТ СкладПоИмениБезКавычек
    ПАРАМЕТР Имя СТРОКА
    ЗАПРОС "SELECT Наименование FROM Склады WHERE ({{Имя}} = '' OR Наименование = {{Имя}}) ORDER BY id"
    КОЛОНКА Наименование СТРОКА
КОНЕЦ

ОТЧЁТ ВсеСклады
    ЗАПРОС "SELECT Наименование, Выручка FROM Склады ORDER BY id"
    КОЛОНКА Наименование СТРОКА
    КОЛОНКА Выручка ЧИСЛО
    ВЫВОД_ДИАГРАММА СТОЛБИКОВАЯ
    ПОЛЕ_ДЛЯ_ДИАГРАММЫ Наименование
    РЕСУРС Выручка
КОНЕЦ

ОТЧЁТ Сломанный
    ЗАПРОС "SELECT * FROM НетТакойТаблицы"
    КОЛОНКА x СТРОКА
КОНЕЦ

ОТЧЁТ БезПодсчета
    ЗАПРОС "SELECT Наименование FROM Склады -- подсчёт этого запроса не разбирается"
    КОЛОНКА Наименование СТРОКА
КОНЕЦ
)";

// The text between the `n`th "<td>" of the table's first data row and its "</td>".
std::string Cell(const std::string& html, int n) {
  size_t at = html.find("<tbody>");
  for (int i = 0; i <= n && at != std::string::npos; ++i) at = html.find("<td>", at + 1);
  if (at == std::string::npos) return "<none>";
  size_t end = html.find("</td>", at);
  // Skips the four characters of "<td>". If no "</td>" follows, the subtraction wraps and substr
  // returns the rest of the page.
  return html.substr(at + 4, end - at - 4);
}

// Query-string escaping of a parameter value.
std::string Escaped(const std::string& value) { return httplib::detail::encode_query_param(value); }

// Each test loads kConfig with its console output swallowed. Get signs in anew on every call and
// can hand back what the server printed.
class ReportPageTest : public ConfiguredWebTest {
 protected:
  void SetUp() override {
    ConfiguredWebTest::SetUp();
    testing::internal::CaptureStdout();
    Load(kConfig);
    testing::internal::GetCapturedStdout();
  }

  // A GET as `login` with what the server printed meanwhile.
  httplib::Result Get(const std::string& path, const std::string& login = "boss", std::string* printed = nullptr) {
    // Capture covers both the sign-in and the request, so `printed` holds the output of both.
    testing::internal::CaptureStdout();
    auto id = SignIn(login, login + "-pass");
    auto answer = Client().Get(path, WithSession(id));
    std::string out = testing::internal::GetCapturedStdout();
    // `printed` is overwritten on each call, so it holds only the last request's output.
    if (printed) *printed = out;
    return answer;
  }

  // Expects a 200 and returns the body; it returns "" when no answer came.
  std::string Html(const std::string& path, const std::string& login = "boss") {
    auto answer = Get(path, login);
    EXPECT_TRUE(answer);
    if (!answer) return "";
    EXPECT_EQ(answer->status, 200) << path << ": " << answer->body;
    return answer->body;
  }

  // Rows are named "Склад i" with Выручка i*10. Tests take their ids as 1..count in insertion
  // order, for example Склад=3 shows "Склад 3".
  void AddWarehouses(int count) {
    testing::internal::CaptureStdout();
    for (int i = 1; i <= count; ++i)
      Insert("Склады", {{"Наименование", "Склад " + std::to_string(i)}, {"Выручка", Value(i * 10.0)}});
    testing::internal::GetCapturedStdout();
  }
};

// An unknown name, a collection name (Склады is no report) and an empty name all answer a plain
// 404.
TEST_F(ReportPageTest, OpensOnlyRegisteredReportsForReaders) {
  std::string printed;
  for (const char* path : {"/report/НетТакого", "/report/Склады", "/report/"}) {
    auto answer = Get(path, "boss", &printed);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 404) << path;
    EXPECT_EQ(answer->body, "404 page not found") << path;
  }
  // `printed` now holds only the "/report/" request, so the log shows the empty report name.
  EXPECT_NE(printed.find("=== ФОРМИРОВАНИЕ ОТЧЕТА:  ==="), std::string::npos);
  EXPECT_NE(printed.find("[Report] Ошибка: Отчет '' не найден в реестре"), std::string::npos);

  // keeper has no ЧТЕНИЕ on Эхо: a 403 page, plus a log line naming the user.
  auto refused = Get("/report/Эхо", "keeper", &printed);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  EXPECT_NE(refused->body.find("Доступ закрыт"), std::string::npos);
  EXPECT_NE(printed.find("[Report] Ошибка: Нет прав на чтение у пользователя 'keeper'"), std::string::npos);

  // The list address of a report and an encoded address with a trailing slash open it too.
  for (const char* path : {"/report/ВсеСклады", "/list/ВсеСклады",
                           "/report/%D0%92%D1%81%D0%B5%D0%A1%D0%BA%D0%BB%D0%B0%D0%B4%D1%8B/"}) {
    auto answer = Get(path, "keeper", &printed);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200) << path;
    EXPECT_NE(answer->body.find("<title>Отчёт: ВсеСклады - VORN</title>"), std::string::npos) << path;
    EXPECT_NE(printed.find("=== ФОРМИРОВАНИЕ ОТЧЕТА: ВсеСклады ==="), std::string::npos) << path;
  }
}

// Cells 0 and 1 are the С and По columns. A date-only ДатаПо becomes the end of that day:
// 01.02.2025 gives "2025-02-01 23:59:59". "1.2.2025" lacks two-digit day and month, so it passes
// through unchanged.
TEST_F(ReportPageTest, DatesAreRewrittenAsStored) {
  struct Case {
    std::string query;
    std::string from, to;
  } cases[] = {
      {"ДатаПо=01.02.2025", "", "2025-02-01 23:59:59"},
      {"ДатаС=01.02.2025", "2025-02-01", ""},
      // ДатаС is a date-only parameter: the day from its first second; ДатаПо keeps its time.
      {"ДатаПо=01.02.2025%2010:30&ДатаС=01.02.2025%2010:30", "2025-02-01", "2025-02-01 10:30"},
      {"ДатаС=2025-02-01&ДатаПо=1.2.2025", "2025-02-01", "1.2.2025"},  // not day.month.year: as typed
  };
  for (const auto& c : cases) {
    auto html = Html("/report/Эхо?" + c.query);
    EXPECT_EQ(Cell(html, 0), c.from) << c.query;
    EXPECT_EQ(Cell(html, 1), c.to) << c.query;
    // The date fields show the value as received; the date-only one picks no time.
    EXPECT_NE(html.find("data-type=\"datetime\""), std::string::npos);
    EXPECT_NE(html.find("name=\"ДатаС\" id=\"param_ДатаС\" data-type=\"date\" placeholder=\"ДД.ММ.ГГГГ\""),
              std::string::npos);
  }
}

// Склад=3 matches a record id, so the record's name "Склад 3" is put into the query. The select
// shows that option as chosen and also offers an empty "all" option.
TEST_F(ReportPageTest, AReferenceIsSubstitutedByNameAndShownSelected) {
  AddWarehouses(3);
  std::string printed;
  auto answer = Get("/report/Эхо?Склад=3", "boss", &printed);
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->status, 200);
  EXPECT_EQ(Cell(answer->body, 2), "Склад 3");
  EXPECT_NE(answer->body.find("<option value=\"3\" selected>Склад 3</option>"), std::string::npos);
  EXPECT_NE(answer->body.find("data-ref-to=\"Склады\""), std::string::npos);
  EXPECT_NE(answer->body.find("<option value=\"\">Не выбрано (Все)</option>"), std::string::npos);
  EXPECT_NE(printed.find("[Report] Назначен параметр Склад = 'Склад 3' (Тип: ВЫБОР)"), std::string::npos);
  // A value that is no record's id (a name, as references are stored) is used as it is.
  EXPECT_EQ(Cell(Html("/report/Эхо?Склад=" + Escaped("Склад 2")), 2), "Склад 2");
}

// Whatever the value, it stays one text literal: inside the quotes of the query and where
// the query has no quotes around the placeholder alike.
TEST_F(ReportPageTest, ValuesNeverBecomeSql) {
  AddWarehouses(2);
  for (const std::string value : {"O'Brien", "' OR 1=1 --", "1; DROP TABLE Склады", "x') OR ('1'='1",
                                  "{{Текст}}", "Склад 1\" OR \"1\"=\"1"}) {
    SCOPED_TRACE(value);
    // Builds the expected HTML escaping. "&" goes first so the "&" inside "&#39;" is not escaped
    // again. The search resumes past each replacement, so "O'Brien" becomes "O&#39;Brien".
    std::string shown = value;
    for (auto [from, to] : {std::pair<std::string, std::string>{"&", "&amp;"}, {"'", "&#39;"}, {"\"", "&#34;"}}) {
      for (size_t at = shown.find(from); at != std::string::npos; at = shown.find(from, at + to.size()))
        shown.replace(at, from.size(), to);
    }
    auto echo = Html("/report/Эхо?Текст=" + Escaped(value));
    // Cells 3 and 4 match: the quoted and the unquoted placeholder both give the same plain text.
    // "{{Текст}}" stays literal instead of being substituted again.
    EXPECT_EQ(Cell(echo, 3), shown);
    EXPECT_EQ(Cell(echo, 4), shown);
    for (const char* report : {"СкладПоИмени", "СкладПоИмениБезКавычек"}) {
      auto html = Html(std::string("/report/") + report + "?Имя=" + Escaped(value));
      // No value matches a name or widens the filter, so both filtered reports find 0 rows.
      EXPECT_NE(html.find("Нет данных для построения отчета."), std::string::npos) << report;
      EXPECT_NE(html.find("Всего записей: <b id=\"report-total\">0</b>"), std::string::npos) << report;
    }
  }
  // The filters still work, and the table survived.
  for (const char* report : {"СкладПоИмени", "СкладПоИмениБезКавычек"}) {
    auto html = Html(std::string("/report/") + report + "?Имя=" + Escaped("Склад 2"));
    EXPECT_EQ(Cell(html, 0), "Склад 2") << report;
  }
  // With Имя absent, the unquoted report's `{{Имя}} = ''` holds, so it lists both rows. This shows
  // the table still exists.
  EXPECT_NE(Html("/report/СкладПоИмениБезКавычек").find("Всего записей: <b id=\"report-total\">2</b>"),
            std::string::npos);
}

// 120 rows. Limit 50 gives 3 pages, and a zero or negative limit falls back to 50. A non-numeric p
// gives page 1. p=3 shows rows 101 to 120, as does p=2 with limit 100 (2 pages). p=9 is past the
// end: no rows, but the counts stay.
TEST_F(ReportPageTest, PagesByTheLimit) {
  AddWarehouses(120);
  struct Case {
    std::string query;
    int rows;
    std::string first;
    int64_t pages;
  } cases[] = {
      {"", 50, "Склад 1", 3},          {"?limit=0", 50, "Склад 1", 3},  {"?limit=-5&p=x", 50, "Склад 1", 3},
      {"?p=3", 20, "Склад 101", 3},    {"?p=2&limit=100", 20, "Склад 101", 2},
      {"?limit=1000000", 120, "Склад 1", 1}, {"?p=9", 0, "", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto html = Html("/report/ВсеСклады" + c.query);
    EXPECT_EQ(Occurrences(html, "<td>Склад "), c.rows);
    if (c.rows) {
      EXPECT_EQ(Cell(html, 0), c.first);
    }
    EXPECT_NE(html.find("из <b id=\"report-pages\">" + std::to_string(c.pages) + "</b>"), std::string::npos);
    EXPECT_NE(html.find("Всего записей: <b id=\"report-total\">120</b>"), std::string::npos);
  }
  // Paging keeps the other parameters; the amounts are shown with two decimals.
  auto html = Html("/report/ВсеСклады?p=2&limit=50&x=%D0%B0%20%26");
  EXPECT_NE(html.find("href=\"?limit=50&amp;x=%d0%b0%20%26&amp;p=1\">« Пред.</a>"), std::string::npos);
  EXPECT_NE(html.find("href=\"?limit=50&amp;x=%d0%b0%20%26&amp;p=3\">След. »</a>"), std::string::npos);
  // Page 2 starts at Склад 51, whose Выручка 510 is shown as "510.00".
  EXPECT_NE(html.find("<td>510.00</td>"), std::string::npos);
  EXPECT_NE(html.find("<option value=\"50\" selected>50</option>"), std::string::npos);
}

TEST_F(ReportPageTest, AFailingQueryAnswers500AndAFailingCountCountsNothing) {
  std::string printed;
  auto broken = Get("/report/Сломанный", "boss", &printed);
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->status, 500);
  // rfind at position 0 checks that the body starts with the prefix; the error names the missing
  // table.
  EXPECT_EQ(broken->body.rfind("Ошибка выполнения отчета: ", 0), 0u) << broken->body;
  EXPECT_NE(broken->body.find("НетТакойТаблицы"), std::string::npos);
  EXPECT_NE(printed.find("[Report] КРИТИЧЕСКАЯ ОШИБКА БД при выполнении отчета: "), std::string::npos);

  AddWarehouses(2);
  auto uncounted = Html("/report/БезПодсчета");
  // The page still renders (Html expects 200), but the failed count leaves a total of 0 and one
  // page.
  EXPECT_NE(uncounted.find("Всего записей: <b id=\"report-total\">0</b>"), std::string::npos);
  EXPECT_NE(uncounted.find("<b id=\"report-page\">1</b> из <b id=\"report-pages\">1</b>"), std::string::npos);
}

// The Эхо page has a settings panel with the received values, a hidden limit of 50 and a reset
// link, but no chart.
TEST_F(ReportPageTest, ThePageCarriesFiltersChartAndLogLines) {
  AddWarehouses(2);
  std::string printed;
  auto answer = Get("/report/Эхо?Текст=abc&ДатаС=01.02.2025", "boss", &printed);
  ASSERT_TRUE(answer);
  const std::string& html = answer->body;
  EXPECT_NE(html.find("Настройки отчета"), std::string::npos);
  EXPECT_NE(html.find("name=\"Текст\" id=\"param_Текст\" value=\"abc\""), std::string::npos);
  EXPECT_NE(html.find("name=\"ДатаС\" id=\"param_ДатаС\" data-type=\"date\""), std::string::npos);
  EXPECT_NE(html.find("value=\"01.02.2025\""), std::string::npos);
  EXPECT_NE(html.find("title=\"Открыть календарь\">📅"), std::string::npos);
  EXPECT_NE(html.find("<input type=\"hidden\" name=\"limit\" value=\"50\">"), std::string::npos);
  EXPECT_NE(html.find("href=\"?\" title=\"Сбросить фильтры\""), std::string::npos);
  EXPECT_EQ(html.find("VORN_REPORT_CHART"), std::string::npos);
  // The log traces each step. Missing parameters become '' in the prepared SQL, and the unquoted
  // Текст also ends up as 'abc'.
  for (const char* line :
       {"[Report] Входящие параметры URL: map[ДатаС:[01.02.2025] Текст:[abc]]",
        "[Report] Исходный SQL из DSL: SELECT '{{ДатаС}}' AS С",
        "[Report] Назначен параметр ДатаС = '2025-02-01' (Тип: ДАТА)",
        "[Report] Подготовленный SQL: SELECT '2025-02-01' AS С, '' AS По, '' AS Склад, 'abc' AS ВКавычках, 'abc' AS "
        "БезКавычек",
        "[Report] Итоговый SQL с пагинацией (Limit: 50, Offset: 0): SELECT '2025-02-01'",
        "[Report] Успешно получено строк: 1 (Всего по условию: 1, Время: "})
    EXPECT_NE(printed.find(line), std::string::npos) << line;

  auto charted = Html("/report/ВсеСклады");
  // ВсеСклады has no parameters, so it gets no panel, but it does get the chart settings and a
  // hidden chart area.
  EXPECT_EQ(charted.find("Настройки отчета"), std::string::npos);  // no parameters, no panel
  EXPECT_NE(charted.find("window.VORN_REPORT_CHART = {\"LabelField\":\"Наименование\",\"ResourceField\":\"Выручка\","
                         "\"Type\":\"СТОЛБИКОВАЯ\"};"),
            std::string::npos);
  EXPECT_NE(charted.find("id=\"report-chart-area\" class=\"mb-3\" style=\"display: none; height: 350px;\""),
            std::string::npos);
}

// The parameters are read from the file on every request: an edit shows at once.
TEST_F(ReportPageTest, ParametersFollowTheFile) {
  std::string edited = kConfig;
  // Replacing zero characters inserts the Флаг line just before Текст, without removing anything.
  edited.replace(edited.find("    ПАРАМЕТР Текст СТРОКА\n"), 0, "    ПАРАМЕТР Флаг БУЛЕВО\n");
  WriteFile("dsl_scripts/main.vorn", edited);
  // Флаг=false leaves the switch unchecked; without the parameter it is checked by default.
  auto html = Html("/report/Эхо?Флаг=false");
  EXPECT_NE(html.find("role=\"switch\" name=\"Флаг\" id=\"param_Флаг\" value=\"true\">"), std::string::npos);
  EXPECT_NE(Html("/report/Эхо").find("name=\"Флаг\" id=\"param_Флаг\" value=\"true\" checked>"), std::string::npos);

  // Without the file there are no parameters: the placeholders stay in the query.
  AddWarehouses(1);
  std::filesystem::remove("dsl_scripts/main.vorn");
  auto unread = Html("/report/СкладПоИмени?Имя=" + Escaped("Склад 1"));
  // With no file there is no settings panel, and the literal placeholder matches no name.
  EXPECT_EQ(unread.find("Настройки отчета"), std::string::npos);
  EXPECT_NE(unread.find("Нет данных для построения отчета."), std::string::npos);
}

}  // namespace
}  // namespace vorn::test
