// The generated calculation scripts run against a minimal DOM under node: what the user
// sees after typing.
#include <cstdio>

#include <gtest/gtest.h>

#include "core/embedded.h"
#include "core/utf8_path.h"
#include "core/json.h"
#include "support/metadata_builders.h"
#include "support/temp_dir.h"
#include "templating/template.h"
#include "ui/table_renderer.h"
#include "ui/transpiler.h"
#include "unit/ui/mini_dom.h"

namespace vorn {
namespace {

using test::Calc;
using test::Field;
using test::OnChange;

// Runs `scenario` after the mini DOM; gives what it prints, or "SKIP" without node.
std::string RunScenario(const std::string& scenario) {
  // Probes for node through the shell; a non-zero status makes the "SKIP" sentinel come back, so
  // each test skips instead of failing.
  if (std::system("node --version >/dev/null 2>&1") != 0) return "SKIP";
  test::TempDir dir;
  // The DOM source comes first so that `document`, `Event` and the other globals exist before any
  // scenario line runs.
  test::WriteFile(dir / "scenario.js", std::string(test::kMiniDom) + "\n" + scenario);
  // Stderr is merged into the pipe, so an uncaught error such as 'selector not supported' becomes
  // part of the output and makes the expected text differ.
  const std::string command = "node '" + Utf8FromPath(dir / "scenario.js") + "' 2>&1";
  std::string out;
  // If the pipe cannot be opened, the result stays empty; no test expects that, so the test fails
  // rather than skips.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    // pclose waits for node to exit; its status is not read, so only the printed text is judged.
    pclose(pipe);
  }
  return out;
}

// A table "Товары" with one row (Товар with a referenced price, Цена, Количество, Сумма)
// and header fields; `script` runs as the page runs it; then `steps`.
std::string TableScenario(const std::string& script, const std::string& steps) {
  // The form holds a Товары container with one row of inputs keyed by data-column, plus header
  // inputs with ids field_<name>. Товар carries data-ref-ЦенаПродажи, so a formula reading
  // Товар.ЦенаПродажи finds 12.5. The script goes through JsonString into new Function and runs as
  // a function body. `type` fires a bubbling "input"; `change` fires "change" on the field alone.
  return "const form = document.add('form', {id: 'dynamic-form'});\n"
         "const container = form.add('div', {'class': 'table-part-container', 'data-table-name': 'Товары'});\n"
         "const row = container.add('table').add('tbody').add('tr', {'class': 'table-row'});\n"
         "const cell = (column, value) => row.add('td').add('input', {'data-column': column, value: value});\n"
         "const product = cell('Товар', 'Гвозди');\n"
         "product.setAttribute('data-ref-ЦенаПродажи', '12.5');\n"
         "const price = cell('Цена', '10');\n"
         "const quantity = cell('Количество', '');\n"
         "const sum = cell('Сумма', '');\n"
         "const field = (name, value) => form.add('input', {id: 'field_' + name, value: value});\n"
         "const discount = field('Скидка', '');\n"
         "const total = field('Сумма', '100');\n"
         "const discounted = field('СуммаСоСкидкой', '');\n"
         "new Function(" + JsonString(script) + ")();\n"
         "const type = (el, text) => { el.value = text; el.dispatchEvent(new Event('input', {bubbles: true})); };\n"
         "const change = (el, text) => { el.value = text; el.dispatchEvent(new Event('change')); };\n" +
         steps;
}

std::string RowScriptOf(const std::string& html) {
  // Skips the 9 characters of "<script>\n" and stops at the first closing tag, leaving the body of
  // the table's inline script.
  size_t start = html.find("<script>\n") + 9;
  return html.substr(start, html.find("</script>") - start);
}

// With Цена 10, Количество 3 gives 10 × 3 = 30.00. Typing Товар copies 12.5 into Цена, whose own
// input event reruns the Сумма rule: 12.5 × 3 = 37.50. A non-numeric Количество reads as 0, giving
// 0.00.
TEST(ScriptBehaviour, TableCalculations) {
  const std::vector<LogicRule> rules = {
      OnChange("Товары.Количество", {Calc("Товары.Сумма", "Товары.Цена * Товары.Количество")}),
      OnChange("Товары.Товар", {Calc("Товары.Цена", "Товары.Товар.ЦенаПродажи")}),
      OnChange("Товары.Цена", {Calc("Товары.Сумма", "Товары.Цена * Товары.Количество")}),
  };
  const std::string steps =
      "type(quantity, '3'); console.log(sum.value);\n"
      "type(product, 'Гвозди'); console.log(price.value, sum.value);\n"
      "type(quantity, 'abc'); console.log(sum.value);\n";
  // Setting Цена fires "input" on it, so the rule on Цена runs in turn. The object script
  // and the table component's own listener compute the same values.
  const std::string scripts[] = {
      TranspileToJS("Заказ", rules),
      RowScriptOf(RenderTableComponent("Товары", {Field("Цена", "ЧИСЛО")}, false, rules, {})),
  };
  for (const std::string& script : scripts) {
    const std::string out = RunScenario(TableScenario(script, steps));
    // GTEST_SKIP returns from the test, so no later script is tried once node is missing.
    if (out == "SKIP") GTEST_SKIP() << "node is not installed";
    EXPECT_EQ(out, "30.00\n12.50 37.50\n0.00\n") << script;
  }
}

TEST(ScriptBehaviour, DivisionAndMissingCells) {
  struct Case {
    std::string formula;
    std::string shown;
  } cases[] = {
      {"Товары.Цена / Товары.Количество", "Infinity"},  // 10 / 0
      {"Товары.Количество / Товары.Количество", "0.00"},  // 0 / 0
      {"Товары.Цена * 100", "1000.00"},
      {"Константы.СтавкаНДФЛ + 1", "1.00"},  // no cell "Константы": reads as 0
      {"(Цена + 2) * 0.5", "6.00"},
  };
  for (const auto& c : cases) {
    const std::string script =
        TranspileToJS("Заказ", {OnChange("Товары.Количество", {Calc("Товары.Сумма", c.formula)})});
    const std::string out = RunScenario(TableScenario(script, "type(quantity, '0'); console.log(sum.value);\n"));
    if (out == "SKIP") GTEST_SKIP() << "node is not installed";
    EXPECT_EQ(out, c.shown + "\n") << c.formula;
  }
}

TEST(ScriptBehaviour, HeaderRuleListensToChange) {
  const std::string script = TranspileToJS(
      "Заказ", {OnChange("Скидка", {Calc("СуммаСоСкидкой", "Сумма - Скидка")}),
                OnChange("Скидка", {Calc("СуммаСоСкидкой", "Сумма - Скидка * 2")})});
  // JSON.stringify prints an untouched value as "", so it is visible. The change then gives 100 −
  // 5 × 2 = 90.00, the second rule's result written over the first's 95.00.
  const std::string out = RunScenario(TableScenario(
      script, "type(discount, '5'); console.log(JSON.stringify(discounted.value));\n"
              "change(discount, '5'); console.log(discounted.value);\n"));
  if (out == "SKIP") GTEST_SKIP() << "node is not installed";
  // Both rules on the same trigger run, in order; typing alone ("input") does nothing.
  EXPECT_EQ(out, "\"\"\n90.00\n");
}

// The form's own script (line sums, totals, number cleaning) from the form template.
std::string FormScript() {
  // Parses the embedded form.html with the page functions and renders its "form_script" block with
  // an empty Value. It keeps the text after the first "<script>" (8 characters) up to "</script>".
  // Results are dereferenced directly, so the template and block must exist.
  auto set = ParseTemplates({{"form.html", std::string(*FindEmbedded(templates::Files(), "form.html"))}},
                            PageFunctions());
  const std::string html = *Render(*set, "form_script", Value());
  size_t start = html.find("<script>") + 8;
  return html.substr(start, html.find("</script>") - start);
}

// On load, the Товары sum is formatted, ИтогоТовары = 30.00 and СуммаДокумента = 30 + 5 = 35.00. A
// hand-typed 25 stays raw while the totals become 25.00 and 30.00. '1,5' becomes 1.5 and gives 10
// × 1.5 = 15.00, then 1.50 on focusout. '12.34.56' keeps only its first dot, giving 12.3456. The
// non-table Комментарий keeps its comma.
TEST(ScriptBehaviour, FormTotalsAndNumberCleaning) {
  const std::string scenario =
      "const form = document.add('form', {id: 'dynamic-form'});\n"
      "const header = (name, value) => form.add('input', {'class': 'form-control-custom', name: 'field_' + name, "
      "value: value});\n"
      "const goodsTotal = header('ИтогоТовары', '');\n"
      "const otherTotal = header('ИтогоПрочее', 'не трогать');\n"
      "const documentTotal = header('СуммаДокумента', '');\n"
      "const comment = header('Комментарий', '1,5');\n"
      "const table = (name) => form.add('div', {'class': 'table-part-container', 'data-table-name': name})\n"
      "    .add('table', {'class': 'table dynamic-table'}).add('tbody', {'class': 'table-body'});\n"
      "const addRow = (body, price, quantity, sum) => {\n"
      "  const row = body.add('tr', {'class': 'table-row'});\n"
      "  const cell = (column, value) => row.add('td').add('input', {'class': 'form-control-table', "
      "'data-column': column, value: value});\n"
      "  return {price: cell('Цена', price), quantity: cell('Количество', quantity), sum: cell('Сумма', sum)};\n"
      "};\n"
      "const goods = table('Товары');\n"
      "const first = addRow(goods, '10', '', '30');\n"
      "const services = addRow(table('Услуги'), '', '', '5');\n"
      "new Function(" +
      JsonString(FormScript()) +
      ")();\n"
      "document.dispatchEvent(new Event('DOMContentLoaded'));\n"
      "const show = () => console.log([first.sum.value, goodsTotal.value, otherTotal.value, "
      "documentTotal.value].join(' '));\n"
      "const type = (el, text) => { el.value = text; el.dispatchEvent(new Event('input', {bubbles: true})); };\n"
      "const leave = (el) => el.dispatchEvent(new Event('focusout', {bubbles: true}));\n"
      "show();\n"
      "type(first.quantity, '3'); show();\n"
      "type(first.sum, '25'); show();\n"
      "type(first.quantity, '1,5'); console.log(first.quantity.value, first.sum.value);\n"
      "leave(first.quantity); console.log(first.quantity.value);\n"
      "type(first.price, '12.34.56'); console.log(first.price.value);\n"
      "type(first.price, '-7 руб'); console.log(first.price.value);\n"
      "console.log(comment.value, services.sum.value);\n";
  const std::string out = RunScenario(scenario);
  if (out == "SKIP") GTEST_SKIP() << "node is not installed";
  EXPECT_EQ(out,
            "30.00 30.00 не трогать 35.00\n"  // on load: sums formatted, totals filled
            "30.00 30.00 не трогать 35.00\n"  // 10 x 3
            "25 25.00 не трогать 30.00\n"     // a sum typed by hand stays as typed
            "1.5 15.00\n"
            "1.50\n"
            "12.3456\n"
            "-7\n"  // a leading minus stays: returns and corrections
            "1,5 5.00\n");
}

}  // namespace
}  // namespace vorn
