/*
 * Checks how the formula language of logic rules becomes browser JavaScript. isNumber classifies
 * tokens, and RewriteFormula turns names into DOM lookups for a table row or for header fields.
 * generateCalcJS and generateInnerCalcJS wrap one calculation into a statement that writes its
 * target, and TranspileToJS assembles whole rules into event listeners. Expected scripts are
 * spelled out character for character, so any change in the spacing or wording of the generated
 * text breaks them. One test registers settings in the shared global registry and clears it
 * afterwards.
 */
#include "ui/transpiler.h"

#include <gtest/gtest.h>

#include <tuple>

#include "metadata/registry.h"

#include "support/metadata_builders.h"
#include "unit/ui/script_check.h"

namespace vorn {
namespace {

using test::Calc;
using test::OnChange;

// Expected table-mode rewrite of a bare or table-qualified column: the cell of the current `row`
// with that data-column, its value parsed as a float, and an empty or absent value read as 0.
const std::string kRowЦена = "(parseFloat(row.querySelector('[data-column=\"Цена\"]')?.value || 0))";
const std::string kRowКоличество = "(parseFloat(row.querySelector('[data-column=\"Количество\"]')?.value || 0))";

// Builds an action of type ОТЛАДКА with no target; ObjectScript expects such an action to add
// nothing to the generated listener.
LogicAction Debug(std::string formula) {
  LogicAction action = Calc("", std::move(formula));
  action.Type = "ОТЛАДКА";
  return action;
}

// A token counts as a number when it is made of digits and dots alone, so "." and "1.2.3" pass,
// while an empty token, an exponent, a sign or any letter fails.
TEST(Transpiler, NumberTokens) {
  struct Case {
    const char* token;
    bool number;
  } cases[] = {{"12", true}, {"0.5", true}, {".", true}, {"1.2.3", true}, {"", false},
               {"1e5", false}, {"Цена", false}, {"12а", false}, {"-1", false}};
  for (const auto& c : cases) EXPECT_EQ(isNumber(c.token), c.number) << c.token;
}

// A bare name, or a two-part name whose first part is the table, reads the row cell's value. A
// two-part name with another first part, or a three-part name through the table, reads a data-ref
// attribute of the reference cell. Numbers, operators and parentheses pass through unchanged.
TEST(Transpiler, TableModeLookups) {
  struct Case {
    std::string formula;
    std::string expected;
  } cases[] = {
      {"Товары.Цена * Товары.Количество", kRowЦена + " * " + kRowКоличество},
      {"Цена * Количество", kRowЦена + " * " + kRowКоличество},
      {"Товары.Товар.ЦенаПродажи",
       "(parseFloat(row.querySelector('[data-column=\"Товар\"]')?.getAttribute('data-ref-ЦенаПродажи') || 0))"},
      {"Константы.СтавкаНДФЛ",
       "(parseFloat(row.querySelector('[data-column=\"Константы\"]')?.getAttribute('data-ref-СтавкаНДФЛ') || 0))"},
      {"Услуги.Товар.Цена", "(parseFloat(row.querySelector('[data-column=\"\"]')?.value || 0))"},
      {"(Цена - 5.5) / 100", "(" + kRowЦена + " - 5.5) / 100"},
      // Names containing one another and one name used twice are each replaced in place.
      {"ЦенаПродажи - Цена",
       "(parseFloat(row.querySelector('[data-column=\"ЦенаПродажи\"]')?.value || 0)) - " + kRowЦена},
      {"Товары.Цена * Цена", kRowЦена + " * " + kRowЦена},
      {"Цена*Цена", kRowЦена + "*" + kRowЦена},
      {"Кол_во2", "(parseFloat(row.querySelector('[data-column=\"Кол_во2\"]')?.value || 0))"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RewriteFormula(CalcMode::Table, "Товары", c.formula), c.expected) << c.formula;
}

// A setting (НАСТРОЙКИ) is written into the script as its declared number, in both modes;
// a setting that is missing or not a number reads as 0.
TEST(Transpiler, SettingsAreWrittenAsTheirNumbers) {
  // Builds a SETTING object with two numeric fields and one string field, each carrying its value
  // as the field default.
  ObjectMetadata settings;
  settings.Name = "SystemSettings";
  settings.Type = "SETTING";
  for (const auto& [name, type, value] : {std::tuple{"СтавкаНДФЛ", "ЧИСЛО", "13"}, {"Доля", "ЧИСЛО", "0.5"},
                                          {"Название", "СТРОКА", "VORN"}}) {
    FieldMetadata field;
    field.Name = name;
    field.Type = type;
    field.Default = Value(value);
    settings.Fields.push_back(field);
  }
  ASSERT_TRUE(GlobalRegistry().Register(settings));
  // A numeric setting becomes its default in parentheses, e.g. Настройки.СтавкаНДФЛ → (13), while
  // the string field Название and an unknown field both become a bare 0.
  const std::pair<const char*, std::string> cases[] = {
      {"Итого * Настройки.СтавкаНДФЛ / 100", "(parseFloat(row.querySelector('[data-column=\"Итого\"]')?.value || 0)) * "
                                             "(13) / 100"},
      {"Настройки.Доля", "(0.5)"},
      {"Настройки.Название", "0"},
      {"Настройки.НетТакой", "0"},
  };
  for (const auto& [formula, expected] : cases)
    EXPECT_EQ(RewriteFormula(CalcMode::Table, "Товары", formula), expected) << formula;
  EXPECT_EQ(RewriteFormula(CalcMode::Header, "", "Настройки.СтавкаНДФЛ"), "(13)");
  // Empties the shared registry so that later tests do not see these settings.
  GlobalRegistry().Clear();
}

// Header mode reads document fields by the id field_<name>. A two-part name reads a data-ref
// attribute of the first field, and a leading dot is ignored.
TEST(Transpiler, HeaderModeLookups) {
  struct Case {
    std::string formula;
    std::string expected;
  } cases[] = {
      {"Сумма - Скидка",
       "(parseFloat(document.getElementById('field_Сумма')?.value || 0)) - "
       "(parseFloat(document.getElementById('field_Скидка')?.value || 0))"},
      {"Контрагент.Скидка",
       "(parseFloat(document.getElementById('field_Контрагент')?.getAttribute('data-ref-Скидка') || 0))"},
      {".Контрагент.Скидка",
       "(parseFloat(document.getElementById('field_Контрагент')?.getAttribute('data-ref-Скидка') || 0))"},
      {"a.b.c", "(parseFloat(document.getElementById('field_')?.value || 0))"},
      {"Сумма * 0.2", "(parseFloat(document.getElementById('field_Сумма')?.value || 0)) * 0.2"},
  };
  for (const auto& c : cases) EXPECT_EQ(RewriteFormula(CalcMode::Header, "", c.formula), c.expected) << c.formula;
}

// The last part of the target names the element: Товары.Сумма gives the row cell Сумма, and
// data.Итог gives field_Итог. The result is written with two decimals, and NaN is written as 0.00.
// A bubbling input event is then fired so that listeners on the element or its ancestors react.
// The outer braces scope the const names, so two statements for one target can sit in one handler.
TEST(Transpiler, CalcStatementsInBothModes) {
  EXPECT_EQ(generateCalcJS(CalcMode::Table, "Товары", Calc("Товары.Сумма", "Товары.Цена * Товары.Количество")),
            "{\n"
            "const target_Сумма = row.querySelector('[data-column=\"Сумма\"]');\n"
            "if (target_Сумма) {\n"
            "    const res_Сумма = " + kRowЦена + " * " + kRowКоличество + ";\n"
            "    target_Сумма.value = isNaN(res_Сумма) ? \"0.00\" : Number(res_Сумма).toFixed(2);\n"
            "    target_Сумма.dispatchEvent(new Event('input', { bubbles: true }));\n"
            "}\n"
            "}\n");
  EXPECT_EQ(generateCalcJS(CalcMode::Header, "", Calc("data.Итог", "Сумма")),
            "{\n"
            "const target_Итог = document.getElementById('field_Итог');\n"
            "if (target_Итог) {\n"
            "    const res_Итог = (parseFloat(document.getElementById('field_Сумма')?.value || 0));\n"
            "    target_Итог.value = isNaN(res_Итог) ? \"0.00\" : Number(res_Итог).toFixed(2);\n"
            "    target_Итог.dispatchEvent(new Event('input', { bubbles: true }));\n"
            "}\n"
            "}\n");
  // An empty formula generates no statement at all.
  EXPECT_EQ(generateCalcJS(CalcMode::Table, "Товары", Calc("Товары.Сумма", "")), "");
}

// Same shape as the table statement, but headed by a comment line and with the calculation in
// try/catch, so a thrown error is logged instead of ending the handler.
TEST(Transpiler, InnerCalcStatement) {
  EXPECT_EQ(generateInnerCalcJS("Товары", Calc("Товары.Сумма", "Товары.Цена * Товары.Количество")),
            "// Расчет для Сумма\n"
            "{\n"
            "const target_Сумма = row.querySelector('[data-column=\"Сумма\"]');\n"
            "if (target_Сумма) {\n"
            "    try {\n"
            "        const result = " + kRowЦена + " * " + kRowКоличество + ";\n"
            "        target_Сумма.value = isNaN(result) ? \"0.00\" : Number(result).toFixed(2);\n"
            "        target_Сумма.dispatchEvent(new Event('input', { bubbles: true }));\n"
            "    } catch (err) {\n"
            "        console.error(\"Calc Error:\", err);\n"
            "    }\n"
            "}\n"
            "}\n");
  EXPECT_EQ(generateInnerCalcJS("Товары", Calc("Товары.Сумма", "")), "");
}

TEST(Transpiler, ObjectScript) {
  // No rules give an empty script, and a ПРИ_СОХРАНЕНИИ rule contributes only the header comment
  // line.
  EXPECT_EQ(TranspileToJS("Заказ", {}), "");
  EXPECT_EQ(TranspileToJS("Заказ", {LogicRule{"ПРИ_СОХРАНЕНИИ", "", {Calc("data.А", "1")}}}),
            "// Логика для объекта Заказ\n");

  // The trigger Товары.Количество listens for input on every container of table Товары and ignores
  // events from other columns. It finds the edited row through closest('tr') and then runs the
  // Calc statement; the Debug action adds nothing.
  const std::string table = TranspileToJS(
      "Заказ", {OnChange("Товары.Количество", {Calc("Товары.Сумма", "Товары.Цена * Товары.Количество"),
                                               Debug("x")})});
  EXPECT_EQ(table,
            "// Логика для объекта Заказ\n"
            "document.querySelectorAll('.table-part-container[data-table-name=\"Товары\"]').forEach(function(container) "
            "{\n"
            "    container.addEventListener('input', function(e) {\n"
            "        if (e.target.getAttribute('data-column') !== 'Количество') return;\n"
            "        const row = e.target.closest('tr');\n"
            "        if (!row) return;\n" +
                generateCalcJS(CalcMode::Table, "Товары", Calc("Товары.Сумма", "Товары.Цена * Товары.Количество")) +
                "    });\n"
                "});\n");

  // A header trigger attaches a change listener to field_Скидка, guarded so that a missing element
  // is skipped.
  const std::string header =
      TranspileToJS("Заказ", {OnChange("Скидка", {Calc("СуммаСоСкидкой", "Сумма - Скидка")})});
  EXPECT_EQ(header,
            "// Логика для объекта Заказ\n"
            "{\n"
            "const el_Скидка = document.getElementById('field_Скидка');\n"
            "if (el_Скидка) {\n"
            "    el_Скидка.addEventListener('change', function() {\n" +
                generateCalcJS(CalcMode::Header, "", Calc("СуммаСоСкидкой", "Сумма - Скидка")) +
                "    });\n"
                "}\n"
                "}\n");
}

// The generated script must stay valid when rules repeat a trigger or a target.
TEST(Transpiler, ScriptsAreValidJavaScript) {
  // Repeats both a trigger and a target, in header and in table form, so that duplicate
  // declarations in the generated script would show up as syntax errors.
  const std::vector<LogicRule> rules = {
      OnChange("Скидка", {Calc("СуммаСоСкидкой", "Сумма - Скидка"), Calc("СуммаСоСкидкой", "Сумма")}),
      OnChange("Скидка", {Calc("Итог", "Сумма * 2")}),
      OnChange("Товары.Количество", {Calc("Товары.Сумма", "Товары.Цена * Товары.Количество"),
                                     Calc("Товары.Сумма", "Товары.Товар.ЦенаПродажи * Количество")}),
      OnChange("Товары.Количество", {Calc("Товары.Сумма", "Цена")}),
  };
  ExpectValidScript(TranspileToJS("Заказ", rules));
}

}  // namespace
}  // namespace vorn
