/*
 * Translates ВЫЧИСЛИТЬ formulas into browser script by rewriting each name token as a page lookup.
 * TranspileToJS walks the ПРИ_ИЗМЕНЕНИИ rules and hands each one to generateOnChangeJS. That
 * function picks table or header mode from the trigger's dots and wraps the generateCalcJS
 * statements in a listener. The table renderer uses generateInnerCalcJS for its own listener. Both
 * generators share RewriteFormula, lookup and calcTarget, so a name resolves the same way in each.
 * Settings are read while generating, so their numbers are fixed into the script.
 */
#include "ui/transpiler.h"

#include <fmt/format.h>

#include <cmath>

#include "core/unicode.h"
#include "engine/settings.h"

namespace vorn {
namespace {

constexpr const char* kOnChange = "ПРИ_ИЗМЕНЕНИИ";
constexpr const char* kCalc = "ВЫЧИСЛИТЬ";

// Splits on every dot and keeps empty pieces: "a..b" gives a, empty, b. Text without a dot gives
// itself, and empty text gives one empty piece.
std::vector<std::string> splitDots(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t dot = text.find('.', start);
    if (dot == std::string::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// Reads a cell of the current row as a number; a missing cell or an empty value becomes 0 through
// "|| 0".
std::string rowValue(const std::string& column) {
  return fmt::format("(parseFloat(row.querySelector('[data-column=\"{}\"]')?.value || 0))", column);
}

// rowAttribute("Товар", "Цена") reads the data-ref-Цена attribute of the row's Товар cell.
std::string rowAttribute(const std::string& column, const std::string& field) {
  return fmt::format("(parseFloat(row.querySelector('[data-column=\"{}\"]')?.getAttribute('data-ref-{}') || 0))",
                     column, field);
}

std::string headerValue(const std::string& field) {
  return fmt::format("(parseFloat(document.getElementById('field_{}')?.value || 0))", field);
}

std::string headerAttribute(const std::string& field, const std::string& ref_field) {
  return fmt::format("(parseFloat(document.getElementById('field_{}')?.getAttribute('data-ref-{}') || 0))", field,
                     ref_field);
}

// Настройки.Name: the setting's number, written into the script (a setting that is not a
// number reads as 0, like an empty cell).
std::string settingValue(const std::string& name) {
  // The setting is read at generation time, so a later change reaches the browser only when the
  // script is generated again.
  const Value value = Get(SettingsValues(GlobalRegistry()), name);
  // Infinite or NaN reals count as non-numbers and become 0, so no non-finite literal is written.
  const bool number = value.IsInt() || (value.IsReal() && std::isfinite(value.AsReal()));
  return number ? "(" + ToText(value) + ")" : "0";
}

std::string lookup(CalcMode mode, const std::string& table_name, const std::string& token) {
  std::vector<std::string> p = splitDots(token);
  // Настройки.X is resolved first in both modes, before any page lookup.
  if (p.size() == 2 && p[0] == kSettingsVariable) return settingValue(p[1]);
  if (mode == CalcMode::Table) {
    if (p.size() == 1) return rowValue(p[0]);
    // Two pieces are this table's column when the first piece names the table, and otherwise a
    // reference attribute in the row: with table Товары, "Товары.Цена" reads the Цена cell and
    // "Товар.Цена" reads the Товар cell's data-ref-Цена.
    if (p.size() == 2) return p[0] == table_name ? rowValue(p[1]) : rowAttribute(p[0], p[1]);
    // Three or more pieces are read as table.column.field only for this table; any other table
    // reads the cell with an empty column name.
    return p[0] == table_name ? rowAttribute(p[1], p[2]) : rowValue("");
  }
  if (p.size() == 1) return headerValue(p[0]);
  if (p.size() == 2) return headerAttribute(p[0], p[1]);
  // In header mode, three or more pieces become an attribute lookup only after a leading dot:
  // ".Товар.Цена" reads data-ref-Цена of field_Товар.
  return p[0].empty() ? headerAttribute(p[1], p[2]) : headerValue("");
}

// Dots count as token characters so dotted paths stay one token, and Unicode letters count so
// Cyrillic names do too.
bool isTokenChar(char32_t cp) { return IsLetter(cp) || IsDigit(cp) || cp == U'_' || cp == U'.'; }

// The last "."-separated piece of a statement's target: the field or column written.
std::string targetName(const LogicAction& action) { return splitDots(action.Target).back(); }

// The element written: in table mode, the row's cell found by data-column; in header mode, the
// input field_<x>.
std::string calcTarget(CalcMode mode, const std::string& x) {
  return mode == CalcMode::Table ? fmt::format("row.querySelector('[data-column=\"{}\"]')", x)
                                 : fmt::format("document.getElementById('field_{}')", x);
}

}  // namespace

// Any mix of digits and dots passes, so "1.2.3" also counts as a number and is copied unchanged.
bool isNumber(std::string_view token) {
  if (token.empty()) return false;
  for (char32_t cp : DecodeUtf8(token))
    if (cp != U'.' && !IsDigit(cp)) return false;
  return true;
}

// Each token is replaced once, where it stands; a lookup's own text is never scanned again,
// so names that contain one another (Цена, ЦенаПродажи, Товары.Цена) can share a formula.
std::string RewriteFormula(CalcMode mode, const std::string& table_name, const std::string& formula) {
  // Working on code points lets IsLetter and IsDigit judge whole characters rather than UTF-8
  // bytes.
  std::u32string text = DecodeUtf8(formula);
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    // Operators, spaces and brackets are copied one code point at a time.
    if (!isTokenChar(text[i])) {
      AppendUtf8(out, text[i++]);
      continue;
    }
    size_t start = i;
    while (i < text.size() && isTokenChar(text[i])) ++i;
    std::string token = EncodeUtf8(text.substr(start, i - start));
    // Tokens of only digits and dots stay as they are, while others, "2x" included, become
    // lookups: "Количество*Цена" in table Товары becomes two cell reads joined by "*".
    out += isNumber(token) ? token : lookup(mode, table_name, token);
  }
  return out;
}

std::string generateCalcJS(CalcMode mode, const std::string& table_name, const LogicAction& action) {
  // An empty formula yields no statement at all, not even an empty block.
  if (action.Formula.empty()) return "";
  const std::string x = targetName(action);
  // The result is rounded to two decimals, with NaN shown as 0.00. The target then fires a
  // bubbling input event, so rules triggered by its own column recalculate in turn.
  const std::string e = RewriteFormula(mode, table_name, action.Formula);
  // The braces give each statement its own scope, so two statements writing the same
  // target in one listener do not declare the same constant twice.
  return fmt::format(
      "{{\n"
      "const target_{0} = {1};\n"
      "if (target_{0}) {{\n"
      "    const res_{0} = {2};\n"
      "    target_{0}.value = isNaN(res_{0}) ? \"0.00\" : Number(res_{0}).toFixed(2);\n"
      "    target_{0}.dispatchEvent(new Event('input', {{ bubbles: true }}));\n"
      "}}\n"
      "}}\n",
      x, calcTarget(mode, x), e);
}

std::string generateInnerCalcJS(const std::string& table_name, const LogicAction& action) {
  // Like generateCalcJS but always in table mode, with the assignment wrapped in try/catch.
  if (action.Formula.empty()) return "";
  const std::string x = targetName(action);
  const std::string e = RewriteFormula(CalcMode::Table, table_name, action.Formula);
  return fmt::format(
      "// Расчет для {0}\n"
      "{{\n"
      "const target_{0} = {1};\n"
      "if (target_{0}) {{\n"
      "    try {{\n"
      "        const result = {2};\n"
      "        target_{0}.value = isNaN(result) ? \"0.00\" : Number(result).toFixed(2);\n"
      "        target_{0}.dispatchEvent(new Event('input', {{ bubbles: true }}));\n"
      "    }} catch (err) {{\n"
      "        console.error(\"Calc Error:\", err);\n"
      "    }}\n"
      "}}\n"
      "}}\n",
      x, calcTarget(CalcMode::Table, x), e);
}

std::string generateOnChangeJS(const std::string& trigger, const std::vector<LogicAction>& actions) {
  // A trigger with a dot is a table trigger, so "Товары.Количество" listens in the Товары
  // containers for the Количество column; a bare name is a header field.
  std::vector<std::string> pieces = splitDots(trigger);
  const CalcMode mode = pieces.size() >= 2 ? CalcMode::Table : CalcMode::Header;
  // splitDots always yields at least one piece, so pieces[0] exists: it is the table name in table
  // mode and the field name in header mode.
  const std::string& table = pieces[0];
  std::string body;
  for (const LogicAction& action : actions)
    if (action.Type == kCalc) body += generateCalcJS(mode, table, action);

  if (mode == CalcMode::Table) {
    // Every container of the table part gets its own listener, which checks the changed column on
    // each event.
    return fmt::format(
        "document.querySelectorAll('.table-part-container[data-table-name=\"{0}\"]').forEach(function(container) {{\n"
        "    container.addEventListener('input', function(e) {{\n"
        "        if (e.target.getAttribute('data-column') !== '{1}') return;\n"
        "        const row = e.target.closest('tr');\n"
        "        if (!row) return;\n"
        "{2}"
        "    }});\n"
        "}});\n",
        table, pieces[1], body);
  }
  // Header triggers listen to change rather than input, so they recompute when the field's value
  // is committed, not on each keystroke.
  return fmt::format(
      "{{\n"
      "const el_{0} = document.getElementById('field_{0}');\n"
      "if (el_{0}) {{\n"
      "    el_{0}.addEventListener('change', function() {{\n"
      "{1}"
      "    }});\n"
      "}}\n"
      "}}\n",
      table, body);
}

std::string TranspileToJS(const std::string& object_name, const std::vector<LogicRule>& rules) {
  // No rules give empty text; rules that all have other events still produce the heading comment
  // line.
  if (rules.empty()) return "";
  std::string js = "// Логика для объекта " + object_name + "\n";
  for (const LogicRule& rule : rules)
    if (rule.Event == kOnChange) js += generateOnChangeJS(rule.Trigger, rule.Actions);
  return js;
}

}  // namespace vorn
