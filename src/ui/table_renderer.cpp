/*
 * Renders a table part as HTML text in a fixed order. The output starts with the frame's head
 * (container, caption and column headings), then one row per stored record and the table's closing
 * tags. Next come the add button, a hidden template row built from the column defaults, and
 * finally the row script. TableFrame computes the configuration-only parts so callers can reuse
 * them across records; the overload without a frame builds a new one on each call. Every cell goes
 * through appendCell, which picks its markup by CellKind and escapes attribute values through
 * attr.
 */
#include "ui/table_renderer.h"

#include <fmt/format.h>

#include "ui/date_display.h"
#include "ui/html_escape.h"
#include "ui/transpiler.h"

namespace vorn {
namespace {

// Default text that makes a date cell in the template row show the current time instead.
constexpr const char* kNowDefault = "ТЕКУЩАЯ_ДАТА_ВРЕМЯ";
// Opens the row-number cell; each caller appends a number or nothing and then closes the cell.
constexpr const char* kIndexCell = "<td class=\"row-index text-center small text-muted\">";
constexpr const char* kRemoveCell =
    "<td><button type=\"button\" class=\"btn-remove-row\" onclick=\"removeRow(this)\">×</button></td>";

enum class CellKind { Reference, File, DateTime, TextArea, Plain };

// Reference, file and date types are checked before the textarea flag, so only the remaining types
// can become textareas.
CellKind cellKind(const FieldMetadata& column) {
  if (column.Type == data_type::kRef) return CellKind::Reference;
  if (column.Type == data_type::kFile) return CellKind::File;
  if (column.Type == data_type::kDate || column.Type == data_type::kDateTime) return CellKind::DateTime;
  if (column.IsTextarea) return CellKind::TextArea;
  return CellKind::Plain;
}

// A value in its text form, null as the empty text.
std::string cellText(const Value& value) { return value.IsNull() ? "" : ToText(value); }

// Produces a space-led, escaped attribute: attr("data-column", "A&B") gives `
// data-column="A&amp;B"`.
std::string attr(const char* name, const std::string& value) {
  return fmt::format(" {}=\"{}\"", name, EscapeHTML(value));
}

// One cell; `row_index` is the stored row's index, or -1 for the template row, whose file
// cell gets its ids from the browser when the row is added. `value` is what the input shows
// (already in display form); `now_default` marks a template date cell defaulting to now.
// `ref_id` is the id of the record a stored reference cell names (empty when unknown).
void appendCell(std::string& out, const FieldMetadata& column, int row_index, const std::string& value,
                bool with_value, bool now_default, const std::string& ref_id = "") {
  // Every input carries data-column for the scripts; required is added only for required
  // non-boolean columns, matching the heading's asterisk in TableFrame.
  const std::string column_attr =
      attr("data-column", column.Name) + (column.Required && column.Type != data_type::kBool ? " required" : "");
  out += "<td>";
  switch (cellKind(column)) {
    case CellKind::Reference:
      out += "<div class=\"autocomplete-container\"><input type=\"text\" "
             "class=\"form-control-table form-control-table-autocomplete\"";
      out += column_attr + attr("data-ref-to", column.RefTo);
      if (!column.FilterCategory.empty()) out += attr("data-filter-category", column.FilterCategory);
      // Template reference cells pass with_value false and show no default; data-ref-id and
      // data-ref-name appear only when an id is known, which only stored rows supply.
      if (with_value) out += attr("value", value);
      if (!ref_id.empty()) out += attr("data-ref-id", ref_id) + attr("data-ref-name", value);
      out += " autocomplete=\"off\"><div class=\"autocomplete-dropdown\"></div></div>";
      break;
    case CellKind::File: {
      // Stored rows get ids like "file_col_2_Фото" (row 2, column Фото); the template row (-1)
      // gets none, so its hidden input, file input and preview carry no id or data-target.
      const std::string id = row_index >= 0 ? fmt::format("file_col_{}_{}", row_index, column.Name) : "";
      out += "<div class=\"table-file-container\"><input type=\"hidden\" class=\"table-file-value\"" + column_attr;
      if (!id.empty()) out += attr("id", id);
      // Unlike reference cells, the file value is always written, in the template row too.
      out += attr("value", value);
      out += "><input type=\"file\" class=\"form-control-table file-upload-input\"";
      if (!id.empty()) out += attr("data-target", id);
      out += " multiple style=\"font-size: 0.8rem;\"><div class=\"table-file-preview mt-1 d-flex flex-wrap gap-1\"";
      if (!id.empty()) out += attr("id", "preview_" + id);
      out += "></div></div>";
      break;
    }
    case CellKind::DateTime:
      // The data-type attribute tells the browser script whether this is a date or a date-time;
      // the value is already in display form.
      out += std::string("<input type=\"text\" class=\"form-control-table\" data-type=\"") +
             (column.Type == data_type::kDate ? "date" : "datetime") + "\"" + column_attr + attr("value", value);
      // Only template cells whose default was the now marker carry data-default="NOW".
      if (now_default) out += " data-default=\"NOW\"";
      out += ">";
      break;
    case CellKind::TextArea:
      // A textarea's content is escaped text between its tags, not a value attribute.
      out += "<textarea class=\"form-control-table\"" + column_attr + " rows=\"2\">" + EscapeHTML(value) +
             "</textarea>";
      break;
    case CellKind::Plain:
      out += "<input type=\"text\" class=\"form-control-table\"" + column_attr + attr("value", value) + ">";
      break;
  }
  out += "</td>";
}

void appendStoredRow(std::string& out, const std::vector<FieldMetadata>& columns, int index, const Record& row) {
  // The number cell shows index + 1, so row 0 reads 1, while data-row-index keeps the zero-based
  // index.
  out += fmt::format("<tr class=\"table-row\" data-row-index=\"{}\">{}{}</td>", index, kIndexCell, index + 1);
  for (const FieldMetadata& column : columns) {
    const Value& value = Get(row, column.Name);
    const CellKind kind = cellKind(column);
    // Date and date-time values go through formatDateForUI, and a pure date is then cut to its
    // date part; other values use their text form, with null as empty.
    std::string text = kind == CellKind::DateTime ? formatDateForUI(value) : cellText(value);
    if (column.Type == data_type::kDate) text = DateOnlyDisplay(text);
    // Reference cells read the companion key, for example "_ref_id_Товар", to get the record id
    // sent out as data-ref-id.
    std::string ref_id = kind == CellKind::Reference ? cellText(Get(row, RefIdKey(column.Name))) : "";
    appendCell(out, column, index, text, true, false, ref_id);
  }
  out += kRemoveCell;
  out += "</tr>";
}

void appendTemplateRow(std::string& out, const std::string& name, const std::vector<FieldMetadata>& columns) {
  // The template gets the id "template-<name>", the name the browser script looks for, and its
  // number cell is left empty.
  out += "<template" + attr("id", "template-" + name) + "><tr class=\"table-row\">" + kIndexCell + "</td>";
  for (const FieldMetadata& column : columns) {
    std::string text = column.Default ? cellText(*column.Default) : "";
    // Only a date cell whose default text is exactly the marker is replaced. The time is taken at
    // render time, so a reused frame does not freeze it.
    const bool now_default = cellKind(column) == CellKind::DateTime && text == kNowDefault;
    if (now_default) text = column.Type == data_type::kDate ? DateOnlyDisplay(DisplayNow()) : DisplayNow();
    // Reference template cells skip their value; all other cells show the default.
    appendCell(out, column, -1, text, cellKind(column) != CellKind::Reference, now_default);
  }
  out += kRemoveCell;
  out += "</tr></template>";
}

// The table's own listener: for every rule triggered by "<name>.<column>", a branch for that
// column recomputing the rule's calculations in the changed row.
void appendRowScript(std::string& out, const std::string& name, const std::vector<LogicRule>& rules) {
  // Branches are collected first and then placed in one listener, so a single input event runs
  // every matching branch.
  std::string branches;
  for (const LogicRule& rule : rules) {
    size_t dot = rule.Trigger.find('.');
    // Triggers without a dot, or naming another table part, are skipped: with name Товары,
    // "Услуги.Цена" is ignored.
    if (dot == std::string::npos || rule.Trigger.substr(0, dot) != name) continue;
    size_t end = rule.Trigger.find('.', dot + 1);
    // The column is the piece between the first and second dots: both "Товары.Количество" and
    // "Товары.Количество.x" give Количество.
    std::string column = rule.Trigger.substr(dot + 1, end == std::string::npos ? end : end - dot - 1);
    branches += fmt::format(
        "        if (e.target.getAttribute('data-column') === '{}') {{\n"
        "            const row = e.target.closest('tr');\n"
        "            if (row) {{\n",
        column);
    for (const LogicAction& action : rule.Actions)
      if (action.Type == "ВЫЧИСЛИТЬ") branches += generateInnerCalcJS(name, action);
    branches += "            }\n        }\n";
  }
  // The listener sits on the container and catches bubbling input events, so rows added later from
  // the template are covered too.
  out += fmt::format(
      "<script>\n"
      "(function() {{\n"
      "    const container = document.querySelector('.table-part-container[data-table-name=\"{}\"]');\n"
      "    if (!container) return;\n"
      "    container.addEventListener('input', function(e) {{\n"
      "{}"
      "    }});\n"
      "}})();\n"
      "</script>",
      name, branches);
}

}  // namespace

std::vector<Record> TableRows(const Value& value) {
  std::vector<Record> rows;
  if (!value.IsList()) return rows;
  for (const Value& item : value.AsList())
    if (item.IsRecord()) rows.push_back(item.AsRecord());
  return rows;
}

TableComponentFrame TableFrame(const std::string& name, const std::vector<FieldMetadata>& columns, bool required,
                               const std::vector<LogicRule>& rules) {
  TableComponentFrame frame;
  std::string& out = frame.head;
  // data-required is always written, as "1" or "0".
  out += "<div class=\"col-12 mt-4 table-part-container animate-fade-in\"" + attr("data-table-name", name) +
         (required ? " data-required=\"1\">" : " data-required=\"0\">");
  out += "<label class=\"form-label-custom\">" + EscapeHTML(name) + " ";
  if (required) out += "<span class=\"text-danger\">*</span>";
  out += "</label>";
  out += "<div class=\"table-container\"><table class=\"table table-custom dynamic-table\"><thead><tr>"
         "<th width=\"40\">#</th>";
  for (const FieldMetadata& column : columns) {
    out += "<th>" + EscapeHTML(column.Name);
    // Required non-boolean columns get the same asterisk in the heading that their cells mark with
    // required.
    if (column.Required && column.Type != data_type::kBool) out += " <span class=\"text-danger\">*</span>";
    out += "</th>";
  }
  // The head ends with the body still open; RenderTableComponent appends the stored rows and
  // closes it.
  out += "<th width=\"40\"></th></tr></thead><tbody class=\"table-body\">";
  // The script is kept apart from the head so it can be placed after the template row.
  appendRowScript(frame.script, name, rules);
  return frame;
}

std::string RenderTableComponent(const TableComponentFrame& frame, const std::string& name,
                                 const std::vector<FieldMetadata>& columns, const std::vector<Record>& rows) {
  std::string out;
  // The reservation is an estimate: the frame, 1024 bytes, and about 160 per cell for the stored
  // rows plus the template row. For example, 10 rows of 5 columns reserve the frame plus 1024 +
  // 8800.
  out.reserve(frame.head.size() + frame.script.size() + 1024 + (rows.size() + 1) * columns.size() * 160);
  out += frame.head;
  // Each row's position in rows sets its number and its file ids.
  for (size_t i = 0; i < rows.size(); ++i) appendStoredRow(out, columns, static_cast<int>(i), rows[i]);
  out += "</tbody></table>";
  // The add button passes the table part's name to addRow.
  out += "<button type=\"button\" class=\"btn-add-row\"" + attr("onclick", "addRow('" + name + "')") +
         ">+ Добавить строку</button>";
  appendTemplateRow(out, name, columns);
  out += frame.script;
  // Closes the table-container div and the outer container opened in the head.
  out += "</div></div>";
  return out;
}

std::string RenderTableComponent(const std::string& name, const std::vector<FieldMetadata>& columns, bool required,
                                 const std::vector<LogicRule>& rules, const std::vector<Record>& rows) {
  // Builds a new frame on every call; callers rendering many records of one part can build it once
  // with TableFrame.
  return RenderTableComponent(TableFrame(name, columns, required, rules), name, columns, rows);
}

}  // namespace vorn
