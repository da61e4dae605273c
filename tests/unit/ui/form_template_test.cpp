// The form template ("form.html") drawing descriptors made by the form builder.
#include <cctype>

#include <gtest/gtest.h>

#include "core/embedded.h"
#include "support/metadata_builders.h"
#include "templating/template.h"
#include "ui/descriptor_value.h"
#include "ui/form_builder.h"
#include "unit/ui/script_check.h"

namespace vorn {
namespace {

using test::Element;
using test::Field;

// Parses the embedded form.html anew on each call and renders the one named template from it. A
// missing file, a parse failure or a render failure all come back as text starting with ERROR:, so
// tests can compare and search the result instead of handling errors.
std::string RenderNamed(const std::string& name, const Value& data) {
  auto text = FindEmbedded(templates::Files(), "form.html");
  if (!text) return "ERROR: form.html is not embedded";
  auto set = ParseTemplates({{"form.html", std::string(*text)}}, PageFunctions());
  if (!set) return "ERROR: " + set.error().message;
  auto out = Render(*set, name, data);
  if (!out) return "ERROR: " + out.error().message;
  return *out;
}

// Starts from the descriptor's own record and lets `extra` add or replace keys such as
// AllDocuments and HasPrintTemplate, which the content template reads alongside the descriptor.
std::string RenderContent(const UIDescriptor& descriptor, Record extra = {}) {
  Record data = DescriptorRecord(descriptor);
  for (auto& [key, value] : extra) data[key] = value;
  return RenderNamed("content", Value(data));
}

// The template gets the element as a value under Element and the whole record under Data, from
// which it takes the field's stored value.
std::string RenderElement(const UIElement& element, const Value& record) {
  return RenderNamed("render_element", Value(Record{{"Element", ElementValue(element)}, {"Data", record}}));
}

// `html` with runs of white space squeezed to one blank, to compare markup by its content.
std::string Squeeze(const std::string& html) {
  // Spaces, newlines and tabs count as white space. A run of them becomes one blank, leading
  // blanks are dropped and a trailing blank is removed; for example "\n  <a>\t x " becomes "<a>
  // x". Carriage returns are kept.
  std::string out;
  for (char c : html) {
    bool space = c == ' ' || c == '\n' || c == '\t';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// `html` with percent-escapes decoded, to compare addresses whatever their encoding.
std::string DecodePercents(const std::string& html) {
  std::string out;
  for (size_t i = 0; i < html.size(); ++i) {
    // Decodes a percent only when two hex digits follow, and i + 2 < size keeps both digits inside
    // the string. For example, %41 becomes A, while %zz and a trailing % stay as they are.
    if (html[i] == '%' && i + 2 < html.size() && std::isxdigit(html[i + 1]) && std::isxdigit(html[i + 2])) {
      out += static_cast<char>(std::stoi(html.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += html[i];
    }
  }
  return out;
}

// Renders each element kind against one record and checks that a squeezed fragment appears. Values
// are HTML-escaped, so quotes become &#34; and textarea tags become text. A checkbox is checked
// for 1 and not for 0, a select marks the stored id selected among its options, and a file field
// keeps the stored JSON list in a hidden input.
TEST(FormTemplate, ElementKinds) {
  UIElement required_input = Element("field_Наименование", "INPUT", "Наименование");
  required_input.Required = true;
  required_input.Placeholder = "Имя";
  UIElement select = Element("field_Склад", "SELECT", "Склад");
  select.Placeholder = "Поиск в Склады...";
  select.RefTo = "Склады";
  select.AutoLookup = true;
  select.Options = {"7|Основной склад"};
  UIElement post = Element("btn_POST", "BUTTON", "Провести");
  post.Value = Value("POST");
  UIElement save = Element("btn_SAVE", "BUTTON", "Записать");
  save.Value = Value("SAVE");
  UIElement raw = Element("", "UI_RAW", "");
  raw.IsRaw = true;
  raw.RawHTML = "<div class=\"raw\">как есть</div>";

  // Склад holds the number 7 while the option's id is the text 7, yet the option must come out
  // selected.
  const Value record(Record{{"id", Value("3")},
                            {"Наименование", Value("Гвозди \"100\"")},
                            {"Описание", Value("<b>текст</b>")},
                            {"Дата", Value("05.03.2025 14:07")},
                            {"Склад", Value(int64_t{7})},
                            {"Активен", Value(int64_t{1})},
                            {"Закрыт", Value(int64_t{0})},
                            {"Фото", Value("[\"/uploads/a.png\"]")}});
  struct Case {
    UIElement element;
    std::string markup;
  } cases[] = {
      {required_input,
       "<div class=\"col-md-6 mb-3\"> <label class=\"form-label-custom\" for=\"field_Наименование\">Наименование "
       "<span class=\"text-danger\">*</span></label> <input type=\"text\" class=\"form-control-custom\" "
       "name=\"field_Наименование\" id=\"field_Наименование\" placeholder=\"Имя\" value=\"Гвозди &#34;100&#34;\" "
       "required> </div>"},
      {Element("field_Описание", "TEXTAREA", "Описание"),
       "<div class=\"col-12 mb-3\"> <label class=\"form-label-custom\" for=\"field_Описание\">Описание</label> "
       "<textarea class=\"form-control-custom\" rows=\"4\" name=\"field_Описание\" id=\"field_Описание\" "
       "placeholder=\"\">&lt;b&gt;текст&lt;/b&gt;</textarea> </div>"},
      {Element("field_Дата", "DATE", "Дата"),
       "<div class=\"col-md-6 mb-3\"> <label class=\"form-label-custom\" for=\"field_Дата\">Дата</label> <div "
       "class=\"input-group-custom\"> <input type=\"text\" class=\"form-control-custom date-input\" "
       "name=\"field_Дата\" id=\"field_Дата\" data-type=\"datetime\" placeholder=\"ДД.ММ.ГГГГ ЧЧ:ММ\" "
       "value=\"05.03.2025 14:07\"> <span class=\"input-group-text-custom btn-calendar-trigger\" style=\"cursor: "
       "pointer;\" title=\"Открыть календарь\"><i class=\"bi bi-calendar3\"></i></span> </div> </div>"},
      {select,
       "<div class=\"col-md-6 mb-3\"> <label class=\"form-label-custom\" for=\"field_Склад\">Склад</label> <select "
       "class=\"form-select-custom\" name=\"field_Склад\" id=\"field_Склад\" data-auto-lookup=\"true\" "
       "data-disable-folder=\"false\" data-ref-to=\"Склады\" data-filter-category=\"\"> <option "
       "value=\"\">Поиск в Склады...</option> <option value=\"7\" selected>Основной склад</option> </select> </div>"},
      {Element("field_Активен", "CHECKBOX", "Активен"),
       "<div class=\"col-12 mb-3\"> <div class=\"form-check\"> <input type=\"checkbox\" class=\"form-check-input\" "
       "name=\"field_Активен\" id=\"field_Активен\" checked> <label class=\"form-check-label\" "
       "for=\"field_Активен\">Активен</label> </div> </div>"},
      {Element("field_Закрыт", "CHECKBOX", "Закрыт"),
       "<input type=\"checkbox\" class=\"form-check-input\" name=\"field_Закрыт\" id=\"field_Закрыт\">"},
      {Element("field_Фото", "UI_FILE", "Фото"),
       "<div class=\"col-12 mb-3\"> <label class=\"form-label-custom\">Фото</label> <input type=\"hidden\" "
       "name=\"field_Фото\" id=\"field_Фото\" value=\"[&#34;/uploads/a.png&#34;]\"> <input type=\"file\" "
       "class=\"form-control-custom file-upload-input\" data-target=\"field_Фото\" multiple> <div "
       "id=\"preview_field_Фото\" class=\"mt-3 d-flex flex-wrap gap-3 file-preview-container\"></div> </div>"},
      {post,
       "<div class=\"col-auto\"> <button type=\"button\" class=\"btn-custom btn-post\" id=\"btn_POST\" "
       "onclick=\"executeAction('btn_POST', 'POST')\">Провести</button> </div>"},
      {save, "<button type=\"button\" class=\"btn-custom btn-save\" id=\"btn_SAVE\""},
      {Element("", "LABEL", "Раздел"), "<div class=\"col-12 label-premium\">Раздел</div>"},
      {raw, "<div class=\"raw\">как есть</div>"},
  };
  // find rather than equality: each markup is a fragment of the element's squeezed HTML, so the
  // wrapper can be left out, as it is for the checkbox Закрыт and the SAVE button.
  for (const auto& c : cases) {
    const std::string html = Squeeze(RenderElement(c.element, record));
    EXPECT_NE(html.find(c.markup), std::string::npos) << c.element.ID << "\n" << html;
  }
  // Without a record the inputs are empty; an unknown kind draws nothing.
  EXPECT_NE(Squeeze(RenderElement(required_input, Value())).find("value=\"\""), std::string::npos);
  // An unknown type and a TABLE that is not raw both render to nothing at all.
  EXPECT_EQ(Squeeze(RenderElement(Element("x", "НЕИЗВЕСТНО", "x"), record)), "");
  EXPECT_EQ(Squeeze(RenderElement(Element("table_Прочее", "TABLE", "Прочее"), record)), "");
}

// The tool bar for a stored record: a based-on link passes the object and id as query parameters,
// and the print link puts the id in the path. LogicJS goes HTML-escaped into a data attribute
// rather than a script. Percents are decoded first, since the Cyrillic names may be
// percent-encoded in addresses.
TEST(FormTemplate, ToolbarHiddenFieldAndLogic) {
  UIDescriptor descriptor;
  descriptor.ObjectName = "СчетНаОплату";
  // The logic holds a quote and a tag so that the escaping in the attribute can be seen.
  descriptor.LogicJS = "// Логика для объекта \"X\" <b>";
  descriptor.Data = Value(Record{{"id", Value(int64_t{7})}});
  ValueList targets{Value("РасходнаяНакладная")};
  const std::string html = DecodePercents(Squeeze(RenderContent(
      descriptor, {{"AllDocuments", Value(targets)}, {"HasPrintTemplate", Value(true)}})));
  EXPECT_NE(html.find("<i class=\"bi bi-plus-lg\"></i> На основании</button>"), std::string::npos) << html;
  // &amp; is how & between query parameters appears inside an HTML attribute.
  EXPECT_NE(html.find("href=\"/form/РасходнаяНакладная?base=СчетНаОплату&amp;base_id=7\">РасходнаяНакладная</a>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<a class=\"btn btn-sm btn-outline-secondary\" href=\"/print/СчетНаОплату/7\" "
                      "target=\"_blank\" title=\"Распечатать документ\"><i class=\"bi bi-printer\"></i> Печать</a>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<form id=\"dynamic-form\" method=\"POST\" novalidate> <input type=\"hidden\" "
                      "name=\"field_id\" id=\"field_id\" value=\"7\">"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<div id=\"dsl-logic-container\" style=\"display: none;\" data-logic=\"// Логика для "
                      "объекта &#34;X&#34; &lt;b&gt;\"></div>"),
            std::string::npos)
      << html;

  // No based-on targets, no print template: the tool bar is empty; no script container.
  descriptor.LogicJS.clear();
  // Without AllDocuments, HasPrintTemplate and LogicJS, neither the tool bar parts nor the logic
  // container are drawn.
  const std::string plain = RenderContent(descriptor);
  EXPECT_EQ(plain.find("На основании"), std::string::npos);
  EXPECT_EQ(plain.find("/print/"), std::string::npos);
  EXPECT_EQ(plain.find("dsl-logic-container"), std::string::npos);

  // A new record (its defaults, no id yet) can be neither printed nor used as a basis.
  descriptor.Data = Value(Record{{"Номер", Value("СЧ-0001")}});
  const std::string fresh =
      RenderContent(descriptor, {{"AllDocuments", Value(targets)}, {"HasPrintTemplate", Value(true)}});
  EXPECT_EQ(fresh.find("form-toolbar"), std::string::npos) << fresh;

  // A record without data (absent or empty) has neither tool bar nor hidden id.
  for (const Value& data : {Value(), Value(Record{})}) {
    descriptor.Data = data;
    const std::string empty = RenderContent(descriptor, {{"HasPrintTemplate", Value(true)}});
    EXPECT_EQ(empty.find("form-toolbar"), std::string::npos) << empty;
    EXPECT_EQ(empty.find("field_id"), std::string::npos) << empty;
    EXPECT_NE(empty.find("<form id=\"dynamic-form\""), std::string::npos) << empty;
  }
}

// Tabs, column blocks, groups and the tables inside them: everything declared is drawn.
TEST(FormTemplate, ContainersFromTheLayout) {
  // The descriptor is built by the real builder, so the template sees containers, nested tables
  // and raw blocks exactly as the builder leaves them.
  ObjectMetadata doc;
  doc.Name = "Заявка";
  doc.Type = "DOCUMENT";
  doc.Fields = {Field("Номер", "СТРОКА"), Field("Дата", "ДАТА"), Field("Комментарий", "СТРОКА")};
  doc.TableParts = {TablePartMetadata{"Строки", {Field("Товар", "ВЫБОР", "Номенклатура")}, false}};
  UIElement lines = Element("table_Строки", "TABLE", "Строки");
  UIElement save = Element("btn_SAVE", "BUTTON", "Записать");
  save.Value = Value("SAVE");
  doc.Layout = {
      Element("tab_Основное", "TAB", "Основное",
              {Element("cols_Шапка", "COLUMNS", "",
                       {Element("field_Номер", "INPUT", "Номер"), Element("field_Дата", "DATE", "Дата")})}),
      Element("tab_Товары", "TAB", "Товары",
              {lines, Element("group_Прочее", "GROUP", "Прочее", {Element("field_Комментарий", "INPUT",
                                                                           "Комментарий")})}),
      save,
      Element("tab_Одна", "TAB", "Одна"),
  };
  // Data is set before BuildFromMetadata so that the table component can read the record's rows
  // and the status is that of a stored record.
  UIBuilder builder = NewFormBuilder(doc);
  builder.Descriptor.Data = Value(Record{{"id", Value("1")}, {"Номер", Value("А-1")}});
  testing::internal::CaptureStdout();
  builder.BuildFromMetadata(doc);
  testing::internal::GetCapturedStdout();
  const std::string html = Squeeze(RenderContent(builder.Descriptor));
  ASSERT_EQ(html.find("ERROR"), std::string::npos) << html;

  // Tab ids follow each element's top-level position. The save button takes index 2, so the lone
  // tab after it gets form-tab-3 and no form-tab-2 is drawn.
  const std::string expected[] = {
      // The two leading tabs form one tab set; the first is active.
      "<ul class=\"nav nav-tabs\" role=\"tablist\"> <li class=\"nav-item\" role=\"presentation\"><button "
      "type=\"button\" class=\"nav-link active\" id=\"form-tab-0\" data-bs-toggle=\"tab\" "
      "data-bs-target=\"#form-pane-0\" role=\"tab\" aria-controls=\"form-pane-0\" "
      "aria-selected=\"true\">Основное</button></li> <li class=\"nav-item\" role=\"presentation\"><button "
      "type=\"button\" class=\"nav-link\" id=\"form-tab-1\" data-bs-toggle=\"tab\" data-bs-target=\"#form-pane-1\" "
      "role=\"tab\" aria-controls=\"form-pane-1\" aria-selected=\"false\">Товары</button></li> </ul>",
      "<div class=\"tab-pane fade show active\" id=\"form-pane-0\" role=\"tabpanel\" "
      "aria-labelledby=\"form-tab-0\"> <div class=\"row g-3\"> <div class=\"col-12 form-columns\"> <div "
      "class=\"row g-3\"> <div class=\"col-md\"> <div class=\"row g-3 form-column\"> <div class=\"col-md-6 mb-3\"> "
      "<label class=\"form-label-custom\" for=\"field_Номер\">Номер</label>",
      "value=\"А-1\"",
      "<div class=\"tab-pane fade\" id=\"form-pane-1\"",
      "data-table-name=\"Строки\"",
      "<div class=\"form-group-card animate-fade-in\"> <div class=\"form-group-title\">Прочее</div>",
      "name=\"field_Комментарий\"",
      "onclick=\"executeAction('btn_SAVE', 'SAVE')\"",
      // A tab after a button opens a tab set of its own.
      "id=\"form-tab-3\" data-bs-toggle=\"tab\" data-bs-target=\"#form-pane-3\"",
  };
  for (const std::string& part : expected) EXPECT_NE(html.find(part), std::string::npos) << part << "\n" << html;
  EXPECT_EQ(html.find("id=\"form-tab-2\""), std::string::npos);
  // The nested table is the table component, not an empty element.
  EXPECT_NE(html.find("<template id=\"template-Строки\">"), std::string::npos);
}

// Takes the text between the first <script> and the first </script>, where 8 is the length of
// <script>. ExpectValidScript then checks its syntax, so a template edit that breaks the
// JavaScript fails here instead of in a browser.
TEST(FormTemplate, FormScriptIsValidJavaScript) {
  const std::string html = RenderNamed("form_script", Value());
  const size_t start = html.find("<script>");
  const size_t end = html.find("</script>");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  const std::string script = html.substr(start + 8, end - start - 8);
  EXPECT_NE(script.find("function calculateTotals(changedRow)"), std::string::npos);
  ExpectValidScript(script);
}

}  // namespace
}  // namespace vorn
