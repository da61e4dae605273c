#pragma once
// Turns the calculation statements ("ВЫЧИСЛИТЬ") of configured on-change rules into browser
// script, so that line sums and prices update while the user types. The translation is
// textual: every name in a formula becomes an expression reading a number from the page
// (an input's value or a "data-ref-<field>" attribute of a reference input); operators,
// parentheses and numbers pass through unchanged.
//
// Page conventions relied on: header inputs have the id "field_<name>"; a table part sits in
// an element ".table-part-container" with "data-table-name"; table cell inputs carry
// "data-column"; each table row is a <tr>.
#include <string>
#include <string_view>
#include <vector>

#include "metadata/metadata.h"

namespace vorn {

enum class CalcMode { Table, Header };

// The object-wide script run once on page load: a comment line naming the object and one
// listener per "ПРИ_ИЗМЕНЕНИИ" rule; empty text when the object has no rules at all.
std::string TranspileToJS(const std::string& object_name, const std::vector<LogicRule>& rules);

// The script of one on-change rule: a table trigger ("Товары.Количество") listens to
// "input" in the table's containers, a header trigger ("Скидка") to "change" of its field.
std::string generateOnChangeJS(const std::string& trigger, const std::vector<LogicAction>& actions);

// One calculation for the object-wide script: `row` (table mode) or the header inputs
// (header mode) are read, the target gets the result with two decimals and an "input"
// event. Empty text for an empty formula.
std::string generateCalcJS(CalcMode mode, const std::string& table_name, const LogicAction& action);

// One calculation inside the table component's own listener (`row` is in scope); errors
// are logged to the browser console. Empty text for an empty formula.
std::string generateInnerCalcJS(const std::string& table_name, const LogicAction& action);

// A non-empty token made only of digits and points ("12", "0.5", ".").
bool isNumber(std::string_view token);

// The formula with every name token replaced by its page lookup (exposed for tests).
std::string RewriteFormula(CalcMode mode, const std::string& table_name, const std::string& formula);

}  // namespace vorn
