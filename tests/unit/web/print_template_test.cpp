/*
 * Tests the print pipeline in the order it runs. extractTemplateFromDSL cuts a template body out
 * of the configuration text. transpileDSLTemplate rewrites that body's Russian directives into
 * page-template actions. ParseTemplates, given the PrintFunctions set, compiles the result, and
 * Render or RenderInto fills it from a Record. FormatPrintValue is checked on its own, because the
 * translated ФОРМАТ calls rely on how it prints dates and numbers.
 */
#include <gtest/gtest.h>

#include "templating/template.h"
#include "web/print/print_functions.h"
#include "web/print/print_template.h"

namespace vorn::web {
namespace {

TEST(ExtractTemplate, FindsTheDeclarationThatHoldsHtml) {
  const std::string config =
      "ДОКУМЕНТ СчетНаОплату\r\n    ШАБЛОН ШаблонСчет\r\n    ПОЛЕ Номер СТРОКА\r\nКОНЕЦ\r\n\r\n"
      "ШАБЛОН ШаблонСчетНаОплату\r\n<div>{{Номер}}</div>\r\n  КОНЕЦ внутри\r\nКОНЕЦ\r\n"
      "ШАБЛОН ШаблонСчет\r\n<html><body>Счет {{Номер}}</body></html>\r\nКОНЕЦ\r\n"
      "ШАБЛОН БезРазметки\r\nпросто текст\r\nКОНЕЦ\r\n"
      "ШАБЛОН Незакрытый\r\n<div>без конца</div>\r\n";
  // The reference line inside the document is passed over, and the name matches as a
  // prefix, so the first declaration with HTML wins, the rest of its name included.
  EXPECT_EQ(extractTemplateFromDSL(config, "ШаблонСчетНаОплату"), "<div>{{Номер}}</div>\r\n  КОНЕЦ внутри");
  // "ШаблонСчет" is a prefix of "ШаблонСчетНаОплату", so the returned body starts right after the
  // searched name and carries the leftover "НаОплату". It runs up to the bare КОНЕЦ line, because
  // the indented "КОНЕЦ внутри" line does not close the block.
  EXPECT_EQ(extractTemplateFromDSL(config, "ШаблонСчет"), "НаОплату\r\n<div>{{Номер}}</div>\r\n  КОНЕЦ внутри");
  // A declaration whose body holds no markup yields empty text, as do one with no closing КОНЕЦ
  // and a name never declared.
  EXPECT_EQ(extractTemplateFromDSL(config, "БезРазметки"), "");
  EXPECT_EQ(extractTemplateFromDSL(config, "Незакрытый"), "");
  EXPECT_EQ(extractTemplateFromDSL(config, "Нет"), "");
}

TEST(TranspileTemplate, TranslatesEveryDirective) {
  struct Case {
    const char* dsl;
    const char* page;
  };
  // Blanks inside braces are trimmed. The .Наименование and .Представление endings are dropped,
  // while other paths keep every segment. A loop name becomes a $ variable, and the function words
  // become lower-case calls with the argument after a blank. ФОРМАТ written without parentheses
  // and single-brace CSS are left alone.
  const Case cases[] = {
      {"{{ Номер }}", "{{.Номер}}"},
      {"{{Организация.Наименование}} {{Склад.Представление}}", "{{.Организация}} {{.Склад}}"},
      {"{{ЕСЛИ Константы.Логотип_URL}}x{{ КОНЕЦ }}", "{{if .Константы.Логотип_URL}}x{{end}}"},
      {"{{ЦИКЛ ПО Товары КАК Т}}{{ФОРМАТ(Т.Цена)}} {{Т.Товар.Наименование}}{{КОНЕЦ}}",
       "{{range $Т := .Товары}}{{format $Т.Цена}} {{$Т.Товар}}{{end}}"},
      {"{{ПРОПИСЬ(СуммаДокумента)}}{{ВЕРХНИЙ_РЕГИСТР( Контрагент )}}{{НИЖНИЙ_РЕГИСТР(Статус)}}",
       "{{propis .СуммаДокумента}}{{upper .Контрагент}}{{lower .Статус}}"},
      // A loop variable named like a top-level key: every path starting with it means the
      // loop element, even before the loop.
      {"{{Товар}}{{ЦИКЛ ПО Товары КАК Товар}}{{Товар.Цена}}{{КОНЕЦ}}",
       "{{$Товар}}{{range $Товар := .Товары}}{{$Товар.Цена}}{{end}}"},
      // Page-template actions already written in the target form stay as they are.
      {"{{.Номер}} {{end}} {{ if .X }}", "{{.Номер}} {{end}} {{ if .X }}"},
      {"<style>p { margin: 0 }</style>{{ФОРМАТ Цена}}", "<style>p { margin: 0 }</style>{{ФОРМАТ Цена}}"},
  };
  // Streaming the DSL names the case that failed.
  for (const Case& c : cases) EXPECT_EQ(transpileDSLTemplate(c.dsl), c.page) << c.dsl;
}

TEST(PrintFunctions, FormatDatesAndNumbers) {
  struct Case {
    Value value;
    const char* text;
  };
  // A full timestamp loses its seconds, a bare date or a T-joined timestamp prints as DD.MM.YYYY,
  // and numbers get two decimals (1500 gives "1500.00"). Anything else, including "2025-02-30",
  // which is no real date, prints as given. A null value prints as empty text.
  const Case cases[] = {
      {Value("2025-03-05 14:07:09"), "05.03.2025 14:07"}, {Value("2025-03-05"), "05.03.2025"},
      {Value("2025-03-05T14:07:09"), "05.03.2025"},       {Value(int64_t{1500}), "1500.00"},
      {Value(1234.5), "1234.50"},                          {Value("1 500"), "1 500"},
      {Value(), ""},                                       {Value("2025-02-30"), "2025-02-30"},
      {Value("Стол"), "Стол"},                             {Value(true), "true"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatPrintValue(c.value), c.text) << ToText(c.value);
}

// Товары is a non-empty list, so its ЕСЛИ block renders, while the empty Услуги list counts as
// false. "<Стол>" comes out escaped, 21 is spelled in words with "00 коп.", and the absent key Нет
// lowercases to empty text, which leaves the blank before "</p>".
TEST(PrintFunctions, RenderATranslatedTemplateWithEscaping) {
  std::string translated = transpileDSLTemplate(
      "<h1>№ {{Номер}} от {{ФОРМАТ(Дата)}}</h1>{{ЕСЛИ Товары}}<ul>{{ЦИКЛ ПО Товары КАК Т}}"
      "<li>{{Т.Товар}}: {{ФОРМАТ(Т.Сумма)}}</li>{{КОНЕЦ}}</ul>{{КОНЕЦ}}{{ЕСЛИ Услуги}}услуги{{КОНЕЦ}}"
      "<p>{{ПРОПИСЬ(Итого)}} {{ВЕРХНИЙ_РЕГИСТР(Статус)}} {{НИЖНИЙ_РЕГИСТР(Нет)}}</p>");
  auto set = ParseTemplates({{"print", translated}}, PrintFunctions());
  ASSERT_TRUE(set.has_value()) << set.error().message;
  Record data = {{"Номер", Value("СЧ-1")},
                 {"Дата", Value("2025-03-05 14:07:09")},
                 {"Итого", Value(int64_t{21})},
                 {"Статус", Value("новый")},
                 {"Услуги", Value(ValueList{})},
                 {"Товары", Value::RecordList({{{"Товар", Value("<Стол>")}, {"Сумма", Value(10.5)}}})}};
  auto page = Render(*set, Value(data));
  ASSERT_TRUE(page.has_value()) << page.error().message;
  EXPECT_EQ(*page,
            "<h1>№ СЧ-1 от 05.03.2025 14:07</h1><ul><li>&lt;Стол&gt;: 10.50</li></ul>"
            "<p>Двадцать один рубль 00 коп. НОВЫЙ </p>");
}

// 2e12 is outside the range ПРОПИСЬ accepts, so rendering fails. RenderInto has already written
// the text before the failing action into page, and it stays there.
TEST(PrintFunctions, AnAmountOutOfRangeEndsTheRender) {
  auto set = ParseTemplates({{"print", transpileDSLTemplate("до {{ПРОПИСЬ(Сумма)}} после")}}, PrintFunctions());
  ASSERT_TRUE(set.has_value());
  std::string page;
  auto rendered = RenderInto(page, *set, "print", Value(Record{{"Сумма", Value(2e12)}}));
  EXPECT_FALSE(rendered.has_value());
  EXPECT_EQ(page, "до ");
}

}  // namespace
}  // namespace vorn::web
