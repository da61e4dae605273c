// Reports (ОТЧЁТ) and print templates (ШАБЛОН).
#include <gtest/gtest.h>

#include "unit/dsl/parse_helpers.h"

namespace vorn::dsl::test {
namespace {

// Both ВЫВОД_ДИАГРАММА lines are logged, but the Chart property is expected to hold only the last
// type, ЛИНИЯ, together with the label field, the resource and its function.
TEST(ReportRules, ColumnsQueryAndChart) {
  Registry registry;
  Parsed parsed = ParseInto(registry,
                            "ОТЧЁТ ПродажиПоМесяцам\n"
                            "    ПАРАМЕТР Период ДАТА\n"
                            "    ЗАПРОС 'SELECT Месяц, SUM(Сумма) AS Итого FROM Продажи GROUP BY Месяц'\n"
                            "    КОЛОНКА Месяц СТРОКА\n"
                            "    КОЛОНКА Сумма ЧИСЛО\n"
                            "    КОЛОНКА Контрагент ВЫБОР Контрагенты\n"
                            "    ВЫВОД_ДИАГРАММА СТОЛБИКОВАЯ\n"
                            "    ВЫВОД_ДИАГРАММА ЛИНИЯ\n"
                            "    ПОЛЕ_ДЛЯ_ДИАГРАММЫ Месяц\n"
                            "    РЕСУРС Сумма ФУНКЦИЯ СУММА\n"
                            "КОНЕЦ\n");
  EXPECT_TRUE(parsed.errors.empty());
  auto [report, found] = registry.Get("ПродажиПоМесяцам");
  ASSERT_TRUE(found);
  EXPECT_EQ(report.Type, "REPORT");
  EXPECT_EQ(report.SqlQuery, "SELECT Месяц, SUM(Сумма) AS Итого FROM Продажи GROUP BY Месяц");
  // Only the three КОЛОНКА lines are expected to become fields; the ПАРАМЕТР line adds none.
  ASSERT_EQ(report.Fields.size(), 3u);
  EXPECT_EQ(report.Fields[1].Name, "Сумма");
  EXPECT_EQ(report.Fields[1].Type, "ЧИСЛО");
  EXPECT_EQ(report.Fields[2].Type, "ВЫБОР");
  // A ВЫБОР column keeps the referenced name in RefTo, separate from its Type.
  EXPECT_EQ(report.Fields[2].RefTo, "Контрагенты");
  EXPECT_EQ(ToText(Get(report.Properties, "Chart")),
            "map[LabelField:Месяц ResourceField:Сумма ResourceFunc:СУММА Type:ЛИНИЯ]");
  // The whole output is compared. Each chart keyword must therefore log exactly one line, in
  // source order, followed by one summary line with the same map as the property.
  EXPECT_EQ(parsed.out,
            "[CHART PARSER] [ПродажиПоМесяцам] Найдено: ВЫВОД_ДИАГРАММА -> СТОЛБИКОВАЯ\n"
            "[CHART PARSER] [ПродажиПоМесяцам] Найдено: ВЫВОД_ДИАГРАММА -> ЛИНИЯ\n"
            "[CHART PARSER] [ПродажиПоМесяцам] Найдено: ПОЛЕ_ДЛЯ_ДИАГРАММЫ -> Месяц\n"
            "[CHART PARSER] [ПродажиПоМесяцам] Найдено: РЕСУРС -> Сумма\n"
            "[CHART PARSER] [ПродажиПоМесяцам] Добавлена функция ресурса: СУММА\n"
            "[CHART PARSER] [УСПЕХ] Отчет 'ПродажиПоМесяцам' итоговый конфиг графика: "
            "map[LabelField:Месяц ResourceField:Сумма ResourceFunc:СУММА Type:ЛИНИЯ]\n");
}

TEST(ReportRules, ReportWithoutChart) {
  Registry registry;
  // A bare word after ЗАПРОС is expected to leave SqlQuery empty; only the quoted form in the test
  // above is stored.
  Parsed parsed = ParseInto(registry, "ОТЧЁТ Остатки\nЗАПРОС Остатки\nКОЛОНКА\nКОНЕЦ\n");
  auto [report, found] = registry.Get("Остатки");
  ASSERT_TRUE(found);
  EXPECT_EQ(report.SqlQuery, "");
  // With no chart keywords, no Chart entry is created at all, so Properties stays empty.
  EXPECT_TRUE(report.Properties.empty());
  // КОЛОНКА without a name takes the next token (КОНЕЦ) as its name; the report then runs on
  // to the end, which is said.
  EXPECT_EQ(parsed.warnings, std::vector<std::string>{"строка 1: ОТЧЁТ Остатки без КОНЕЦ: весь текст до конца файла "
                                                      "прочитан как часть этого блока"});
  // The warning line is expected before the closing note that the report has no charts, so that
  // note comes only after the whole block has been read.
  EXPECT_TRUE(parsed.out.ends_with("PARSER WARN\x1b[0m] " + parsed.warnings[0] +
                                   "\n[CHART PARSER] [ИНФО] Отчет 'Остатки' не имеет графиков\n"))
      << parsed.out;
}

TEST(ReportRules, NameMustBeAnIdentifier) {
  Registry registry;
  Parsed parsed = ParseInto(registry, "ОТЧЁТ 'Продажи'\nКОНЕЦ\nОТЧЕТ Другой\n");
  // Only one error is expected: the КОНЕЦ after the refused name and the misspelled keyword add no
  // more.
  EXPECT_EQ(parsed.errors, std::vector<std::string>{"строка 1: ожидался токен 4, получен 5 (Продажи)"});
  // No REPORT is registered at all, neither the quoted one nor Другой, because ОТЧЕТ with Е is
  // only skipped as an unknown word.
  EXPECT_TRUE(registry.GetAllByType("REPORT").empty());
  // ОТЧЕТ written with Е is no keyword.
  EXPECT_EQ(Count(parsed.out, "Пропуск неизвестного токена на верхнем уровне: 'ОТЧЕТ' (Код: 4)"), 1);
}

// The template body is expected to be skipped whole. Neither {{КОНЕЦ}} nor a line where КОНЕЦ
// follows other text closes it; only the КОНЕЦ standing at the start of a line does, and the
// report after it is then read normally.
TEST(TemplateRules, BodyIsSkippedUpToItsOwnClosingLine) {
  Registry registry;
  Parsed parsed = ParseInto(registry,
                            "ШАБЛОН ПечатьЗаявки\n"
                            "<h1 style=\"color: #333\">Заявка {{Номер}}</h1>\n"
                            "<table>\n"
                            "  {{ЦИКЛ ПО Строки КАК Строка}}\n"
                            "  <tr><td>{{Строка.Товар}}</td></tr>\n"
                            "  {{КОНЕЦ}}\n"
                            "  {{КОНЕЦ}} КОНЕЦ\n"
                            "</table>\n"
                            "КОНЕЦ\n"
                            "ОТЧЁТ После\nКОНЕЦ\n");
  EXPECT_TRUE(parsed.errors.empty());
  // No warnings are expected either, so the HTML, the quotes and the # inside the body are not
  // reported as unknown tokens.
  EXPECT_EQ(Count(parsed.out, "PARSER WARN"), 0) << parsed.out;
  EXPECT_TRUE(registry.Get("После").second);
}

TEST(TemplateRules, WithoutClosingLineSkipsToTheEnd) {
  Registry registry;
  // Here КОНЕЦ appears only inside a line, so the skip runs to the end of the input and swallows
  // the report declared after it.
  Parsed parsed = ParseInto(registry, "ШАБЛОН Т\n<p>{{КОНЕЦ}}</p>\nОТЧЁТ Поглощён\n");
  EXPECT_FALSE(registry.Get("Поглощён").second);
  EXPECT_EQ(parsed.warnings, std::vector<std::string>{"строка 1: ШАБЛОН без КОНЕЦ в начале строки: весь текст до "
                                                      "конца файла прочитан как часть этого блока"});
}

}  // namespace
}  // namespace vorn::dsl::test
