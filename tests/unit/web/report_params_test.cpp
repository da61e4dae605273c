// Report parameters: the declarations read from the configuration text, the date values
// rewritten as stored, and the placeholders replaced so that no value becomes SQL.
#include "web/pages/report_params.h"

#include <gtest/gtest.h>

namespace vorn::web {
namespace {

// "name:type:target" per parameter, separated by blanks.
std::string Declared(const std::string& config, const std::string& report) {
  std::string out;
  for (const auto& param : ReportParams(config, report))
    out += (out.empty() ? "" : " ") + param.Name + ":" + param.Type + ":" + param.RefTo;
  return out;
}

TEST(ReportParams, AreTheParameterLinesOfTheReportsOwnBlock) {
  const std::string config =
      "ОТЧЁТ Продажи2\n    ПАРАМЕТР Чужой СТРОКА\nКОНЕЦ\n"
      "ОТЧЁТ Продажи\n"
      "    ПАРАМЕТР ДатаС дата\n"
      "\tПАРАМЕТР\tСклад\tВЫБОР\tСклады\r\n"
      "    ПАРАМЕТР Товар ВЫБОР\n"
      "    ПАРАМЕТР Код СТРОКА Лишнее слово\n"
      "    # ПАРАМЕТР Закомментирован СТРОКА\n"
      "    ПАРАМЕТРЫ Слитно СТРОКА\n"
      "    ПАРАМЕТР Неполный\n"
      "    ПАРАМЕТР Флаг_2 БУЛЕВО\n"
      "    ЗАПРОС \"SELECT 1\"\n"
      "КОНЕЦ\n"
      "    ПАРАМЕТР ПослеКонца СТРОКА\n";
  // Only the block whose header name matches exactly is read, so "Продаж" finds nothing. Types are
  // upper-cased, and tabs and CR count as blanks. Commented lines, ПАРАМЕТРЫ, a name with no type
  // and lines after КОНЕЦ are skipped. Only the ВЫБОР line here supplies a target.
  struct Case {
    std::string report, expected;
  } cases[] = {
      {"Продажи", "ДатаС:ДАТА: Склад:ВЫБОР:Склады Товар:ВЫБОР: Код:СТРОКА: Флаг_2:БУЛЕВО:"},
      {"Продажи2", "Чужой:СТРОКА:"},
      {"Продаж", ""},
      {"Нет", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Declared(config, c.report), c.expected) << c.report;
  // A block without its closing word runs to the end of the text.
  EXPECT_EQ(Declared("ОТЧЁТ А\n ПАРАМЕТР Х ЧИСЛО", "А"), "Х:ЧИСЛО:");
}

// ParamDateText rewrites only DD.MM.YYYY, optionally followed by HH:MM. For a ДАТА parameter named
// ДатаПо or ПериодПо, "01.02.2025" becomes "2025-02-01 23:59:59" so that the whole last day is
// included. ДатаС gets only "2025-02-01".
TEST(ReportParams, DatesTypedAsDayMonthYearAreRewritten) {
  struct Case {
    std::string name, type, value, expected;
  } cases[] = {
      {"ДатаПо", "ДАТА", "01.02.2025", "2025-02-01 23:59:59"},
      {"ДатаС", "ДАТА", "01.02.2025", "2025-02-01"},
      {"ДатаПо", "ДАТАВРЕМЯ", "01.02.2025 10:30", "2025-02-01 10:30"},
      {"ДатаС", "ДАТАВРЕМЯ", "31.12.2024 23:59", "2024-12-31 23:59"},
      {"ДатаС", "ДАТА", "2025-02-01", "2025-02-01"},
      {"ДатаС", "ДАТА", "1.2.2025", "1.2.2025"},
      {"ДатаС", "ДАТА", "", ""},
      {"ДатаС", "ДАТА", "01.02.20.25", "01.02.20.25"},
      {"ДатаПо", "СТРОКА", "01.02.2025", "01.02.2025"},
      // A date-only parameter is a whole day: a time sent by a calendar is dropped.
      {"ДатаС", "ДАТА", "15.12.2026 12:00", "2026-12-15"},
      {"ДатаПо", "ДАТА", "15.12.2026 12:00", "2026-12-15 23:59:59"},
      {"ПериодПо", "ДАТА", "01.02.2025", "2025-02-01 23:59:59"},
  };
  for (const auto& c : cases) {
    FieldMetadata param;
    param.Name = c.name;
    param.Type = c.type;
    EXPECT_EQ(ParamDateText(param, c.value), c.expected) << c.name << " " << c.value;
  }
}

// Every value becomes one single-quoted SQL string with its quotes doubled, whether or not the
// placeholder already sat in quotes. Inside double quotes or backticks, that quote is doubled
// instead, and a "]" is dropped inside brackets. Placeholders in comments vanish, NUL bytes are
// removed, a substituted "{{Y}}" is not expanded again, and "{{X}" is left as written.
TEST(ReportParams, ValuesStayText) {
  struct Case {
    std::string sql;
    std::string value;
    std::string expected;
  } cases[] = {
      {"WHERE a = '{{X}}'", "O'Brien", "WHERE a = 'O''Brien'"},
      {"WHERE a = {{X}}", "O'Brien", "WHERE a = 'O''Brien'"},
      {"WHERE a = '{{X}}'", "' OR 1=1 --", "WHERE a = ''' OR 1=1 --'"},
      {"WHERE a = {{X}}", "1; DROP TABLE x", "WHERE a = '1; DROP TABLE x'"},
      {"WHERE a = '%{{X}}%' AND b = {{X}}", "q", "WHERE a = '%q%' AND b = 'q'"},
      {"WHERE a = 'it''s {{X}}' AND b = {{X}}", "q", "WHERE a = 'it''s q' AND b = 'q'"},
      {"SELECT \"{{X}}\"", "a\"b", "SELECT \"a\"\"b\""},
      {"SELECT `{{X}}`", "a`b", "SELECT `a``b`"},
      {"SELECT [{{X}}]", "a]b", "SELECT [ab]"},
      {"SELECT 1 -- {{X}}\n, {{X}}", "a\nb", "SELECT 1 -- \n, 'a\nb'"},
      {"SELECT /* {{X}} */ {{X}}", "*/ 1", "SELECT /*  */ '*/ 1'"},
      {"SELECT '{{X}}', {{Y}}", "{{Y}}", "SELECT '{{Y}}', {{Y}}"},
      {"SELECT '{{X}}'", std::string("a\0b", 3), "SELECT 'ab'"},
      {"SELECT '{{X}', {{X}}", "v", "SELECT '{{X}', 'v'"},
  };
  // Only X is given, so the {{Y}} already in the SQL stays.
  for (const auto& c : cases) EXPECT_EQ(SubstituteParams(c.sql, {{"X", c.value}}), c.expected) << c.sql;
}

}  // namespace
}  // namespace vorn::web
