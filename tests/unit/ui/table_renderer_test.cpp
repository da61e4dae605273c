/*
 * Checks the HTML RenderTableComponent produces for a table part: the whole block of an empty
 * table, required markers, escaping and text forms of stored values by column kind, row numbering
 * with per-row file ids, the blank template row used for new rows with its defaults, and the
 * inline row script built from calculation rules, which node syntax-checks. Most tests cut a
 * fragment out with Between and search inside it, so cell markup is pinned without depending on
 * the rest of the page. TableRows is checked on mixed and empty values.
 */
#include "ui/table_renderer.h"

#include <regex>

#include <gtest/gtest.h>

#include "support/metadata_builders.h"
#include "ui/date_display.h"
#include "ui/transpiler.h"
#include "unit/ui/script_check.h"

namespace vorn {
namespace {

using test::Calc;
using test::Field;

// A СТРОКА column flagged as a text area, rendered as a <textarea> cell instead of an input.
FieldMetadata TextColumn(std::string name) {
  FieldMetadata column = Field(std::move(name), "СТРОКА");
  column.IsTextarea = true;
  return column;
}

// The default shows up only in the template row, as TemplateRowCells checks, not in stored rows.
FieldMetadata WithDefault(FieldMetadata column, std::string value) {
  column.Default = Value(std::move(value));
  return column;
}

// The part of `html` between the first `from` and the following `to`, both included.
std::string Between(const std::string& html, const std::string& from, const std::string& to) {
  size_t start = html.find(from);
  if (start == std::string::npos) return "";
  // Searching for `to` starts after `from`, so a `to` inside `from` is not matched. Example:
  // Between("x<a>1</a>", "<a>", "</a>") gives "<a>1</a>". A missing marker gives "", which makes
  // any following find fail.
  size_t end = html.find(to, start + from.size());
  return end == std::string::npos ? "" : html.substr(start, end + to.size() - start);
}

std::string ScriptOf(const std::string& html) {
  std::string script = Between(html, "<script>\n", "</script>");
  // Drops 9 characters from each end, "<script>\n" in front and "</script>" at the back. If the
  // markers are missing, Between gives "" and substr throws std::out_of_range.
  return script.substr(9, script.size() - 9 - 9);
}

// With no rules, the script still attaches an empty input listener; with no stored rows, the tbody
// is empty. A ВЫБОР column becomes an autocomplete cell carrying data-ref-to. The table name
// inside the onclick handler is escaped as &#39;.
TEST(TableComponent, EmptyTableWholeBlock) {
  const std::string html = RenderTableComponent(
      "Товары", {Field("Номенклатура", "ВЫБОР", "Товары"), Field("Цена", "ЧИСЛО")}, false, {}, {});
  EXPECT_EQ(html,
            "<div class=\"col-12 mt-4 table-part-container animate-fade-in\" data-table-name=\"Товары\" "
            "data-required=\"0\">"
            "<label class=\"form-label-custom\">Товары </label>"
            "<div class=\"table-container\"><table class=\"table table-custom dynamic-table\"><thead><tr>"
            "<th width=\"40\">#</th><th>Номенклатура</th><th>Цена</th><th width=\"40\"></th></tr></thead>"
            "<tbody class=\"table-body\"></tbody></table>"
            "<button type=\"button\" class=\"btn-add-row\" onclick=\"addRow(&#39;Товары&#39;)\">+ Добавить "
            "строку</button>"
            "<template id=\"template-Товары\"><tr class=\"table-row\">"
            "<td class=\"row-index text-center small text-muted\"></td>"
            "<td><div class=\"autocomplete-container\"><input type=\"text\" "
            "class=\"form-control-table form-control-table-autocomplete\" data-column=\"Номенклатура\" "
            "data-ref-to=\"Товары\" autocomplete=\"off\"><div class=\"autocomplete-dropdown\"></div></div></td>"
            "<td><input type=\"text\" class=\"form-control-table\" data-column=\"Цена\" value=\"\"></td>"
            "<td><button type=\"button\" class=\"btn-remove-row\" onclick=\"removeRow(this)\">×</button></td>"
            "</tr></template>"
            "<script>\n"
            "(function() {\n"
            "    const container = document.querySelector('.table-part-container[data-table-name=\"Товары\"]');\n"
            "    if (!container) return;\n"
            "    container.addEventListener('input', function(e) {\n"
            "    });\n"
            "})();\n"
            "</script>"
            "</div></div>");
}

TEST(TableComponent, RequiredTableHasStarAndFlag) {
  const std::string html = RenderTableComponent("Строки", {Field("А", "СТРОКА")}, true, {}, {});
  EXPECT_NE(html.find("data-table-name=\"Строки\" data-required=\"1\">"), std::string::npos);
  EXPECT_NE(html.find("<label class=\"form-label-custom\">Строки <span class=\"text-danger\">*</span></label>"),
            std::string::npos);
  // The table-level flag sets data-required and the label star but marks no cell.
  EXPECT_EQ(html.find(" required"), std::string::npos);  // no cell is marked required
}

// A required column is starred in the head and its cells, stored and new, carry "required";
// a reference cell keeps the id of the record it names.
TEST(TableComponent, RequiredColumnsAreMarkedAndReferenceCellsKeepTheirId) {
  FieldMetadata product = Field("Товар", "ВЫБОР", "Товары");
  product.Required = true;
  const std::string html = RenderTableComponent(
      "Строки", {product, Field("Количество", "ЧИСЛО")}, false, {},
      {Record{{"Товар", Value("Стул")}, {RefIdKey("Товар"), Value(int64_t{2})}, {"Количество", Value(1.0)}}});
  EXPECT_NE(html.find("<th>Товар <span class=\"text-danger\">*</span></th>"), std::string::npos) << html;
  EXPECT_NE(html.find("<th>Количество</th>"), std::string::npos);
  EXPECT_NE(html.find("data-column=\"Товар\" required data-ref-to=\"Товары\" value=\"Стул\" data-ref-id=\"2\" "
                      "data-ref-name=\"Стул\""),
            std::string::npos)
      << html;
  const std::string row_template = Between(html, "<template", "</template>");
  EXPECT_NE(row_template.find("data-column=\"Товар\" required"), std::string::npos);
  // The template row is for a new row, so it names no record and has no data-ref-id.
  EXPECT_EQ(row_template.find("data-ref-id"), std::string::npos);
  EXPECT_EQ(html.find("data-column=\"Количество\" required"), std::string::npos);
}

// Every cell kind escapes the stored value, the text area included.
TEST(TableComponent, StoredCellsByKindAreEscaped) {
  // The hostile value holds all five characters escaping must handle: quotes become &#34; and
  // &#39;, the rest become named entities.
  const std::string hostile = "a\"b<c>&'d";
  const std::string escaped = "a&#34;b&lt;c&gt;&amp;&#39;d";
  struct Case {
    FieldMetadata column;
    std::string cell;
  } cases[] = {
      {Field("Товар", "ВЫБОР", "Номенклатура"),
       "<td><div class=\"autocomplete-container\"><input type=\"text\" "
       "class=\"form-control-table form-control-table-autocomplete\" data-column=\"Товар\" "
       "data-ref-to=\"Номенклатура\" value=\"" + escaped + "\" autocomplete=\"off\">"
       "<div class=\"autocomplete-dropdown\"></div></div></td>"},
      {Field("Картинка", "ФАЙЛ"),
       "<td><div class=\"table-file-container\"><input type=\"hidden\" class=\"table-file-value\" "
       "data-column=\"Картинка\" id=\"file_col_0_Картинка\" value=\"" + escaped + "\">"
       "<input type=\"file\" class=\"form-control-table file-upload-input\" data-target=\"file_col_0_Картинка\" "
       "multiple style=\"font-size: 0.8rem;\"><div class=\"table-file-preview mt-1 d-flex flex-wrap gap-1\" "
       "id=\"preview_file_col_0_Картинка\"></div></div></td>"},
      {Field("Срок", "ДАТА"),
       "<td><input type=\"text\" class=\"form-control-table\" data-type=\"date\" data-column=\"Срок\" "
       "value=\"" + escaped + "\"></td>"},
      {TextColumn("Описание"),
       "<td><textarea class=\"form-control-table\" data-column=\"Описание\" rows=\"2\">" + escaped +
           "</textarea></td>"},
      {Field("Цена", "ЧИСЛО"),
       "<td><input type=\"text\" class=\"form-control-table\" data-column=\"Цена\" value=\"" + escaped +
           "\"></td>"},
  };
  for (const auto& c : cases) {
    const std::string html =
        RenderTableComponent("Т", {c.column}, false, {}, {Record{{c.column.Name, Value(hostile)}}});
    // Only stored rows carry data-row-index, so this slice excludes the template row. That is also
    // why file ids here are numbered file_col_0_<column>.
    const std::string row = Between(html, "<tr class=\"table-row\" data-row-index=\"0\">", "</tr>");
    EXPECT_NE(row.find(c.cell), std::string::npos) << c.column.Name << "\n" << row;
    // The raw value must appear nowhere on the page, including the inline script.
    EXPECT_EQ(html.find(hostile), std::string::npos) << c.column.Name;
  }
}

TEST(TableComponent, StoredValuesInTextFormAndDatesForDisplay) {
  struct Case {
    FieldMetadata column;
    Value value;
    std::string shown;
  } cases[] = {
      {Field("К", "ЧИСЛО"), Value(int64_t{5}), "value=\"5\""},
      {Field("К", "ЧИСЛО"), Value(2.5), "value=\"2.5\""},
      {Field("К", "ЧИСЛО"), Value(), "value=\"\""},
      {Field("К", "ДАТАВРЕМЯ"), Value("2025-03-05 14:07:09"), "value=\"05.03.2025 14:07\""},
      {Field("К", "ДАТА"), Value("2025-03-05"), "value=\"05.03.2025\""},  // a day, no time
      {Field("К", "ДАТА"), Value("2025-03-05 12:00:00"), "value=\"05.03.2025\""},
      {Field("К", "ДАТА"), Value("05.03.2025"), "value=\"05.03.2025\""},
  };
  for (const auto& c : cases) {
    const std::string html = RenderTableComponent("Т", {c.column}, false, {}, {Record{{"К", c.value}}});
    const std::string row = Between(html, "data-row-index=\"0\">", "</tr>");
    EXPECT_NE(row.find(c.shown), std::string::npos) << c.shown << "\n" << row;
  }
  // A row without the column's key shows an empty cell.
  const std::string html = RenderTableComponent("Т", {Field("К", "ЧИСЛО")}, false, {}, {Record{}});
  EXPECT_NE(Between(html, "data-row-index=\"0\">", "</tr>").find("value=\"\""), std::string::npos);
}

// The visible index counts from 1 while data-row-index counts from 0. The file ids of the second
// row use index 1, and its JSON array value is escaped.
TEST(TableComponent, RowsAreNumberedAndFileIdsFollowTheRow) {
  const std::string html = RenderTableComponent("Фото", {Field("Картинка", "ФАЙЛ")}, false, {},
                                                {Record{}, Record{{"Картинка", Value("[\"/uploads/a.png\"]")}}});
  EXPECT_NE(html.find("<tr class=\"table-row\" data-row-index=\"0\"><td class=\"row-index text-center small "
                      "text-muted\">1</td>"),
            std::string::npos);
  EXPECT_NE(html.find("<tr class=\"table-row\" data-row-index=\"1\"><td class=\"row-index text-center small "
                      "text-muted\">2</td>"),
            std::string::npos);
  EXPECT_NE(html.find("id=\"file_col_1_Картинка\" value=\"[&#34;/uploads/a.png&#34;]\""), std::string::npos);
  EXPECT_NE(html.find("id=\"preview_file_col_1_Картинка\""), std::string::npos);
}

// In the template row, a ВЫБОР default is not written, and the file cell has no id, data-target or
// preview id because there is no row index. A date default stays raw, 2025-01-01 with no display
// conversion. A textarea default is escaped; a number default is used as is. No default gives
// value="".
TEST(TableComponent, TemplateRowCells) {
  struct Case {
    FieldMetadata column;
    std::string cell;
  } cases[] = {
      {WithDefault(Field("Товар", "ВЫБОР", "Номенклатура"), "7"),
       "<td><div class=\"autocomplete-container\"><input type=\"text\" "
       "class=\"form-control-table form-control-table-autocomplete\" data-column=\"Товар\" "
       "data-ref-to=\"Номенклатура\" autocomplete=\"off\"><div class=\"autocomplete-dropdown\"></div></div></td>"},
      {Field("Картинка", "ФАЙЛ"),
       "<td><div class=\"table-file-container\"><input type=\"hidden\" class=\"table-file-value\" "
       "data-column=\"Картинка\" value=\"\"><input type=\"file\" class=\"form-control-table file-upload-input\" "
       "multiple style=\"font-size: 0.8rem;\"><div class=\"table-file-preview mt-1 d-flex flex-wrap gap-1\">"
       "</div></div></td>"},
      {WithDefault(Field("Срок", "ДАТА"), "2025-01-01"),
       "<td><input type=\"text\" class=\"form-control-table\" data-type=\"date\" data-column=\"Срок\" "
       "value=\"2025-01-01\"></td>"},
      {WithDefault(TextColumn("Описание"), "<по умолчанию>"),
       "<td><textarea class=\"form-control-table\" data-column=\"Описание\" rows=\"2\">&lt;по умолчанию&gt;"
       "</textarea></td>"},
      {WithDefault(Field("Количество", "ЧИСЛО"), "1"),
       "<td><input type=\"text\" class=\"form-control-table\" data-column=\"Количество\" value=\"1\"></td>"},
      {Field("Цена", "ЧИСЛО"),
       "<td><input type=\"text\" class=\"form-control-table\" data-column=\"Цена\" value=\"\"></td>"},
  };
  for (const auto& c : cases) {
    const std::string html = RenderTableComponent("Т", {c.column}, false, {}, {});
    const std::string row = Between(html, "<template id=\"template-Т\">", "</template>");
    EXPECT_NE(row.find(c.cell), std::string::npos) << c.column.Name << "\n" << row;
  }
}

TEST(TableComponent, TemplateDateDefaultingToNow) {
  // The display time is sampled before and after rendering, so the check passes even if the
  // displayed time changes during the render.
  const std::string before = DisplayNow();
  const std::string html = RenderTableComponent(
      "Т", {WithDefault(Field("Срок", "ДАТАВРЕМЯ"), "ТЕКУЩАЯ_ДАТА_ВРЕМЯ")}, false, {},
      {Record{{"Срок", Value("2025-03-05 14:07:09")}}});
  const std::string after = DisplayNow();
  const std::string row = Between(html, "<template", "</template>");
  std::smatch m;
  // A ТЕКУЩАЯ_ДАТА_ВРЕМЯ default fills the template cell with the current display time and marks
  // it data-default="NOW" so it can be refreshed.
  ASSERT_TRUE(std::regex_search(row, m, std::regex("value=\"([^\"]*)\" data-default=\"NOW\">"))) << row;
  EXPECT_TRUE(m[1] == before || m[1] == after) << m[1];
  EXPECT_NE(Between(html, "data-row-index=\"0\">", "</tr>").find("value=\"05.03.2025 14:07\">"), std::string::npos);
  // Stored rows keep their own formatted value and get no NOW marker.
  EXPECT_EQ(Between(html, "data-row-index=\"0\">", "</tr>").find("data-default"), std::string::npos);
}

// Rules for Услуги and for the header field Скидка are left out. Each Товары rule gives a branch
// keyed on the column name without the table prefix, in rule order. The expected body holds only
// the code for `sum`, so the action with an empty formula adds nothing. A rule with no actions
// still yields an empty row branch.
TEST(TableComponent, RowScriptHoldsBranchesOfThisTableOnly) {
  const LogicAction sum = Calc("Товары.Сумма", "Товары.Цена * Товары.Количество");
  const std::vector<LogicRule> rules = {
      {"ПРИ_ИЗМЕНЕНИИ", "Товары.Количество", {sum, Calc("Товары.Сумма", "")}},
      {"ПРИ_ИЗМЕНЕНИИ", "Услуги.Количество", {Calc("Услуги.Сумма", "Услуги.Цена * 2")}},
      {"ПРИ_ИЗМЕНЕНИИ", "Скидка", {Calc("Итог", "Сумма - Скидка")}},
      {"ПРИ_ИЗМЕНЕНИИ", "Товары.Цена", {}},
  };
  const std::string html = RenderTableComponent("Товары", {Field("Цена", "ЧИСЛО")}, false, rules, {});
  const std::string script = ScriptOf(html);
  EXPECT_EQ(script,
            "(function() {\n"
            "    const container = document.querySelector('.table-part-container[data-table-name=\"Товары\"]');\n"
            "    if (!container) return;\n"
            "    container.addEventListener('input', function(e) {\n"
            "        if (e.target.getAttribute('data-column') === 'Количество') {\n"
            "            const row = e.target.closest('tr');\n"
            "            if (row) {\n" +
                generateInnerCalcJS("Товары", sum) +
                "            }\n"
                "        }\n"
                "        if (e.target.getAttribute('data-column') === 'Цена') {\n"
                "            const row = e.target.closest('tr');\n"
                "            if (row) {\n"
                "            }\n"
                "        }\n"
                "    });\n"
                "})();\n");
  // Runs node --check on the script as a function body; this skips when node is missing.
  ExpectValidScript(script);
}

TEST(TableComponent, RowsOfATablePartValue) {
  ValueList mixed{Value(Record{{"a", Value(1)}}), Value("x"), Value(Record{{"a", Value(2)}})};
  // Only the Record elements of a list count as rows: 2 of the 3 here. The string "[]" and an
  // empty Value give no rows.
  EXPECT_EQ(TableRows(Value(mixed)).size(), 2u);
  EXPECT_TRUE(TableRows(Value("[]")).empty());
  EXPECT_TRUE(TableRows(Value()).empty());
}

}  // namespace
}  // namespace vorn
