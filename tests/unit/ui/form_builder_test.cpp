/*
 * Tests how the form builder turns object metadata into a UI descriptor. Build makes a builder
 * with NewFormBuilder, sets Descriptor.Data before BuildFromMetadata runs, and discards the
 * printed log. The order matters because the build reads that record for tables, defaults, status
 * and reference options. FindElement then looks elements up by id at any depth. The cases cover
 * auto mode (elements made from fields, table parts and buttons), layout mode (a declared Layout
 * followed), new-document defaults and numbering, reference options, date display and document
 * status.
 */
#include "ui/form_builder.h"

#include <gtest/gtest.h>

#include "support/metadata_builders.h"
#include "ui/date_display.h"
#include "ui/table_renderer.h"
#include "ui/transpiler.h"

namespace vorn {
namespace {

using test::Calc;
using test::Element;
using test::Field;

// Mirrors a declared layout button, whose id is btn_ plus the action and whose value is the
// action. For example, SAVE gives btn_SAVE with value SAVE.
UIElement ButtonElement(std::string action, std::string label) {
  UIElement element = Element("btn_" + action, "BUTTON", std::move(label));
  element.Value = Value(action);
  return element;
}

// Depth-first search that checks a parent before its children and returns the first element with
// the id, or nullptr. The pointer points into `elements` and is valid only while that vector
// lives.
const UIElement* FindElement(const std::vector<UIElement>& elements, const std::string& id) {
  for (const UIElement& element : elements) {
    if (element.ID == id) return &element;
    if (const UIElement* found = FindElement(element.Elements, id)) return found;
  }
  return nullptr;
}

UIBuilder Build(const ObjectMetadata& object, Value data = Value(), FormBuilderServices services = {}) {
  UIBuilder builder = NewFormBuilder(object, std::move(services));
  builder.Descriptor.Data = std::move(data);
  // The builder prints progress lines, and capturing them keeps test output quiet. Each capture
  // must be closed with GetCapturedStdout before another one starts.
  testing::internal::CaptureStdout();
  builder.BuildFromMetadata(object);
  testing::internal::GetCapturedStdout();
  return builder;
}

// A document declared as
//   ВКЛАДКА 'Основное' / КОЛОНКИ Шапка / ПОЛЕ Номер СТРОКА / ПОЛЕ Дата ДАТА / КОНЕЦ / КОНЕЦ
//   ВКЛАДКА 'Товары' / ТАБЛИЧНАЯЧАСТЬ Строки / КОЛОНКА Товар ВЫБОР Номенклатура / КОНЕЦ / КОНЕЦ
//   ТАБЛИЧНАЯЧАСТЬ Услуги ... / КНОПКА 'Записать' ЗАПИСАТЬ
ObjectMetadata LayoutDocument() {
  ObjectMetadata doc;
  doc.Name = "Заявка";
  doc.Type = "DOCUMENT";
  doc.Fields = {Field("Номер", "СТРОКА"), Field("Дата", "ДАТА"), Field("Склад", "ВЫБОР", "Склады")};
  // Строки is declared with the third member false and Услуги with true. The expected renders
  // below pass this same flag to RenderTableComponent.
  doc.TableParts = {TablePartMetadata{"Строки", {Field("Товар", "ВЫБОР", "Номенклатура")}, false},
                    TablePartMetadata{"Услуги", {Field("Работа", "СТРОКА")}, true}};
  // Only the Строки element gets columns here. Прочее has no table part at all, and the layout
  // test expects it to stay an empty, non-raw table.
  UIElement lines = Element("table_Строки", "TABLE", "Строки");
  lines.Columns = {UIColumn{"Товар", "Товар", "SELECT", "Номенклатура", ""}};
  UIElement store = Element("field_Склад", "SELECT", "Склад");
  // field_Склад sits inside a group inside a tab, so that the test can show that a nested
  // reference field gets its search placeholder too.
  store.AutoLookup = store.DisableFolderSelect = true;
  doc.Layout = {
      Element("tab_Основное", "TAB", "Основное",
              {Element("cols_Шапка", "COLUMNS", "",
                       {Element("field_Номер", "INPUT", "Номер"), Element("field_Дата", "DATE", "Дата")}),
               Element("group_Склад", "GROUP", "Склад", {store})}),
      Element("tab_Товары", "TAB", "Товары", {lines}),
      Element("table_Услуги", "TABLE", "Услуги"),
      Element("table_Прочее", "TABLE", "Прочее"),
      ButtonElement("SAVE", "Записать"),
  };
  return doc;
}

// NewFormBuilder alone fills the title, object name and transpiled logic but adds no elements and
// no data. Without rules, LogicJS is the empty string.
TEST(FormBuilder, NewBuilderDescriptor) {
  ObjectMetadata object;
  object.Name = "Заказ";
  object.Rules = {LogicRule{"ПРИ_ИЗМЕНЕНИИ", "Скидка", {Calc("Итог", "Сумма - Скидка")}}};
  UIBuilder builder = NewFormBuilder(object);
  EXPECT_EQ(builder.Descriptor.Title, "Форма: Заказ");
  EXPECT_EQ(builder.Descriptor.ObjectType, "FORM");
  EXPECT_EQ(builder.Descriptor.ObjectName, "Заказ");
  EXPECT_EQ(builder.Descriptor.LogicJS, TranspileToJS("Заказ", object.Rules));
  EXPECT_TRUE(builder.Descriptor.Elements.empty());
  EXPECT_TRUE(builder.Descriptor.Data.IsNull());
  object.Rules.clear();
  EXPECT_EQ(NewFormBuilder(object).Descriptor.LogicJS, "");
}

// In auto mode each field becomes one element in declaration order, with id field_ plus the name.
// Both ДАТА and ДАТАВРЕМЯ become DATE, numbers and files become plain inputs, and a date field
// marked as textarea becomes TEXTAREA. Required is not carried over from the metadata. A reference
// gets DisableFolderSelect only when it points to another object: Родитель references Товары
// itself and keeps folders selectable.
TEST(FormBuilder, AutoModeFieldKinds) {
  ObjectMetadata object;
  object.Name = "Товары";
  object.Type = "COLLECTION";
  FieldMetadata name = Field("Наименование", "СТРОКА");
  name.Required = true;
  FieldMetadata note = Field("Описание", "ДАТА");
  note.IsTextarea = true;
  object.Fields = {name,
                   Field("Родитель", "ВЫБОР", "Товары"),
                   Field("Единица", "ВЫБОР", "Единицы"),
                   Field("Активен", "БУЛЕВО"),
                   Field("Срок", "ДАТА"),
                   Field("Создан", "ДАТАВРЕМЯ"),
                   Field("Цена", "ЧИСЛО"),
                   Field("Картинка", "ФАЙЛ"),
                   note};
  struct Case {
    const char* id;
    const char* type;
    bool auto_lookup;
    bool disable_folder;
  } cases[] = {
      {"field_Наименование", "INPUT", false, false}, {"field_Родитель", "SELECT", true, false},
      {"field_Единица", "SELECT", true, true},       {"field_Активен", "CHECKBOX", false, false},
      {"field_Срок", "DATE", false, false},          {"field_Создан", "DATE", false, false},
      {"field_Цена", "INPUT", false, false},         {"field_Картинка", "INPUT", false, false},
      {"field_Описание", "TEXTAREA", false, false},
  };
  const UIBuilder builder = Build(object);
  ASSERT_EQ(builder.Descriptor.Elements.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const UIElement& e = builder.Descriptor.Elements[i];
    EXPECT_EQ(e.ID, cases[i].id);
    // substr(6) drops the six ASCII bytes of field_, so the label must be the bare field name.
    EXPECT_EQ(e.Label, std::string(cases[i].id).substr(6));
    EXPECT_EQ(e.Type, cases[i].type) << e.ID;
    EXPECT_EQ(e.AutoLookup, cases[i].auto_lookup) << e.ID;
    EXPECT_EQ(e.DisableFolderSelect, cases[i].disable_folder) << e.ID;
    EXPECT_FALSE(e.Required) << e.ID;
  }
  EXPECT_TRUE(builder.Descriptor.Data.IsNull());  // no defaults, no numbering
  EXPECT_EQ(builder.Descriptor.StatusLabel, "");  // not a document
}

// A table part becomes a raw element with an empty type, whose HTML is the table component
// rendered with the object's rules and the record's rows. The buttons follow in declaration order.
TEST(FormBuilder, AutoModeTablesAndButtons) {
  ObjectMetadata object;
  object.Name = "Накладная";
  object.Type = "DOCUMENT";
  object.TableParts = {TablePartMetadata{"Товары", {Field("Цена", "ЧИСЛО")}, true}};
  object.Buttons = {ButtonMetadata{"Записать", "SAVE"}, ButtonMetadata{"Провести", "POST"}};
  object.Rules = {LogicRule{"ПРИ_ИЗМЕНЕНИИ", "Товары.Цена", {Calc("Товары.Сумма", "Цена")}}};
  // The record holds one row for the table part. The expected HTML is rendered from that row, so
  // the builder must pass the record's rows rather than an empty list.
  Record record{{"id", Value("5")}, {"Товары", Value::RecordList({Record{{"Цена", Value(10)}}})}};
  const UIBuilder builder = Build(object, Value(record));
  const auto& elements = builder.Descriptor.Elements;
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0].ID, "table_Товары");
  EXPECT_EQ(elements[0].Label, "Товары");
  EXPECT_EQ(elements[0].Type, "");
  EXPECT_TRUE(elements[0].IsRaw);
  EXPECT_EQ(elements[0].RawHTML,
            RenderTableComponent("Товары", object.TableParts[0].Columns, true, object.Rules, {record["Товары"]
                                                                                                   .AsList()[0]
                                                                                                   .AsRecord()}));
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(elements[i].ID, "btn_" + object.Buttons[i - 1].Action);
    EXPECT_EQ(elements[i].Type, "BUTTON");
    EXPECT_EQ(elements[i].Label, object.Buttons[i - 1].Label);
    ASSERT_TRUE(elements[i].Value.has_value());
    EXPECT_EQ(ToText(*elements[i].Value), object.Buttons[i - 1].Action);
  }
}

// The log counts the five top-level layout elements. A table is logged as rendered whether it is
// nested under a tab or at the top level, and buttons log their label and action.
TEST(FormBuilder, LayoutModeRendersTablesAtAnyDepth) {
  const ObjectMetadata doc = LayoutDocument();
  const Record record{{"id", Value("3")},
                      {"Строки", Value::RecordList({Record{{"Товар", Value("Гвозди")}}})},
                      {"Услуги", Value::RecordList({})}};
  testing::internal::CaptureStdout();
  UIBuilder builder = NewFormBuilder(doc);
  builder.Descriptor.Data = Value(record);
  builder.BuildFromMetadata(doc);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(log,
            "[UIBuilder] Processing Layout for Заявка (5 elements)\n"
            "[UIBuilder] Rendering Table Component: Строки\n"
            "[UIBuilder] Rendering Table Component: Услуги\n"
            "[UIBuilder] Rendering Table Component: Прочее\n"
            "[UIBuilder] Adding Button from Layout: Записать (Action: SAVE)\n");

  const auto& elements = builder.Descriptor.Elements;
  // Still five elements: nested elements are changed in place inside their containers, not lifted
  // to the top.
  ASSERT_EQ(elements.size(), 5u);
  struct Case {
    const char* id;
    const char* type;
    bool raw;
  } cases[] = {
      {"tab_Основное", "TAB", false}, {"cols_Шапка", "COLUMNS", false}, {"field_Номер", "INPUT", false},
      {"field_Дата", "DATE", false},  {"group_Склад", "GROUP", false},  {"field_Склад", "SELECT", false},
      {"tab_Товары", "TAB", false},   {"table_Строки", "TABLE", true},  {"table_Услуги", "TABLE", true},
      {"table_Прочее", "TABLE", false}, {"btn_SAVE", "BUTTON", false},
  };
  for (const auto& c : cases) {
    const UIElement* e = FindElement(elements, c.id);
    ASSERT_NE(e, nullptr) << c.id;
    EXPECT_EQ(e->Type, c.type) << c.id;
    EXPECT_EQ(e->IsRaw, c.raw) << c.id;
  }
  // Строки takes its single row from the record, and Услуги, whose list in the record is empty, is
  // rendered with no rows.
  EXPECT_EQ(FindElement(elements, "table_Строки")->RawHTML,
            RenderTableComponent("Строки", doc.TableParts[0].Columns, false, doc.Rules,
                                 {Record{{"Товар", Value("Гвозди")}}}));
  EXPECT_EQ(FindElement(elements, "table_Услуги")->RawHTML,
            RenderTableComponent("Услуги", doc.TableParts[1].Columns, true, doc.Rules, {}));
  // Прочее is logged as rendered yet gets empty HTML and stays non-raw, since there is no table
  // part of that name.
  EXPECT_EQ(FindElement(elements, "table_Прочее")->RawHTML, "");
  // A nested reference field is prepared for the search box too.
  EXPECT_EQ(FindElement(elements, "field_Склад")->Placeholder, "Поиск в Склады...");
  // The declared layout stays as declared.
  EXPECT_FALSE(FindElement(doc.Layout, "table_Строки")->IsRaw);
  // The builder works on its own copy of the layout, so marking tables raw and filling
  // placeholders leaves doc.Layout as declared.
  EXPECT_EQ(FindElement(doc.Layout, "field_Склад")->Placeholder, "");
  // A record with id 3 is a stored document, which gives Записан in gold.
  EXPECT_EQ(builder.Descriptor.StatusLabel, "Записан");
  EXPECT_EQ(builder.Descriptor.StatusColor, "gold");
}

// A numbered document that is new: the next number is asked through services.next_number on each
// build and appears only as a hint. Defaults fill the data, and ТЕКУЩАЯ_ДАТА_ВРЕМЯ becomes the
// current time in display form.
TEST(FormBuilder, NewDocumentDefaults) {
  ObjectMetadata doc;
  doc.Name = "Счет";
  doc.Type = "DOCUMENT";
  doc.NumberingTemplate = "СЧ-{0000}";
  doc.NumberingField = "Номер";
  FieldMetadata number = Field("Номер", "СТРОКА");
  FieldMetadata date = Field("Дата", "ДАТАВРЕМЯ");
  date.Default = Value("ТЕКУЩАЯ_ДАТА_ВРЕМЯ");
  FieldMetadata state = Field("Статус", "СТРОКА");
  state.Default = Value("Черновик");
  FieldMetadata due = Field("Срок", "ДАТА");
  due.Default = Value("2025-01-31");
  doc.Fields = {number, date, state, due};
  UIElement shown_number = Element("field_Номер", "INPUT", "Номер");
  shown_number.Required = true;
  doc.Layout = {Element("group_Шапка", "GROUP", "Шапка", {shown_number})};
  int calls = 0;
  FormBuilderServices services;
  services.next_number = [&](const ObjectMetadata& object) {
    ++calls;
    return object.Name == "Счет" ? std::string("СЧ-0007") : std::string();
  };

  // The time is read before and after both builds, and the default must equal one of the two
  // readings. This allows one minute boundary to pass between them.
  const std::string before = DisplayNow();
  const UIBuilder first = Build(doc, Value(), services);
  const UIBuilder second = Build(doc, Value(), services);
  const std::string after = DisplayNow();
  // One call per build, so the number is not kept from one builder to the next.
  EXPECT_EQ(calls, 2);
  for (const UIBuilder* builder : {&first, &second}) {
    ASSERT_TRUE(builder->Descriptor.Data.IsRecord());
    const Record& data = builder->Descriptor.Data.AsRecord();
    // The number is taken at save: the field is empty and shows the expected one as a hint,
    // and is not required of the user.
    EXPECT_FALSE(data.contains("Номер"));
    const UIElement* shown = FindElement(builder->Descriptor.Elements, "field_Номер");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Placeholder, "СЧ-0007 (присваивается при записи)");
    EXPECT_FALSE(shown->Required);
    const std::string now = ToText(Get(data, "Дата"));
    EXPECT_TRUE(now == before || now == after) << now;
    EXPECT_EQ(ToText(Get(data, "Статус")), "Черновик");
    // The default 2025-01-31 on a ДАТА field is shown as its day alone, without the 00:00 that
    // formatDateForUI would add.
    EXPECT_EQ(ToText(Get(data, "Срок")), "31.01.2025");  // a date-only field shows its day
    EXPECT_EQ(builder->Descriptor.StatusLabel, "Новый");
    EXPECT_EQ(builder->Descriptor.StatusColor, "secondary");
  }

  // No hint where the record has its number or is stored: the field shows the value.
  struct Case {
    const char* what;
    Record data;
  };
  // A number already in the record, or a stored record (nonzero id, even with an empty number),
  // removes the hint and keeps the layout's Required flag. Neither case asks for a number, which
  // the unchanged call count below confirms.
  const std::vector<Case> numbered = {
      {"new with a number", Record{{"Номер", Value("СЧ-0100")}}},
      {"stored", Record{{"id", Value(int64_t{4})}, {"Номер", Value("")}}},
  };
  for (const Case& c : numbered) {
    const UIBuilder built = Build(doc, Value(c.data), services);
    const UIElement* shown = FindElement(built.Descriptor.Elements, "field_Номер");
    ASSERT_NE(shown, nullptr) << c.what;
    EXPECT_EQ(shown->Placeholder, "") << c.what;
    EXPECT_TRUE(shown->Required) << c.what;
  }
  EXPECT_EQ(calls, 2);

  // Without numbering and defaults a new record has no data, and is still "Новый".
  doc.Layout.clear();
  doc.NumberingTemplate.clear();
  doc.Fields = {Field("Номер", "СТРОКА")};
  const UIBuilder bare = Build(doc, Value(), services);
  EXPECT_TRUE(bare.Descriptor.Data.IsNull());
  EXPECT_EQ(FindElement(bare.Descriptor.Elements, "field_Номер")->Placeholder, "");
  EXPECT_EQ(bare.Descriptor.StatusLabel, "Новый");
  EXPECT_EQ(calls, 2);
}

// Data that is not a record is neither filled with defaults nor read for status or options, yet
// the reference field at index 1 still gets its search placeholder.
TEST(FormBuilder, DataThatIsNoRecordIsLeftAlone) {
  ObjectMetadata doc;
  doc.Name = "Счет";
  doc.Type = "DOCUMENT";
  FieldMetadata state = Field("Статус", "СТРОКА");
  state.Default = Value("Черновик");
  doc.Fields = {state, Field("Склад", "ВЫБОР", "Склады")};
  const UIBuilder builder = Build(doc, Value("не запись"));
  EXPECT_EQ(ToText(builder.Descriptor.Data), "не запись");
  EXPECT_EQ(builder.Descriptor.StatusLabel, "");
  EXPECT_EQ(builder.Descriptor.Elements[1].Placeholder, "Поиск в Склады...");
  EXPECT_TRUE(builder.Descriptor.Elements[1].Options.empty());
}

// A stored reference value becomes one option id|name through single_name, and only when the name
// returned is non-empty and differs from the id text. Empty, zero (as text or as a number) and
// null values are never looked up. A number id is passed and shown as its text, e.g. 7 gives
// 7|Основной склад.
TEST(FormBuilder, ReferenceOptions) {
  ObjectMetadata object;
  object.Name = "Заказ";
  FieldMetadata store = Field("Склад", "ВЫБОР", "Склады");
  store.FilterCategory = "Основные";
  object.Fields = {store};
  FormBuilderServices services;
  std::vector<std::string> asked;
  services.single_name = [&](const std::string& ref, const Value& id) {
    asked.push_back(ref + ":" + ToText(id));
    if (ToText(id) == "7") return std::string("Основной склад");
    if (ToText(id) == "Центральный") return std::string("Центральный");
    return std::string();
  };
  struct Case {
    Value value;
    std::vector<std::string> options;
    bool asks;
  } cases[] = {
      {Value("7"), {"7|Основной склад"}, true},
      {Value(int64_t{7}), {"7|Основной склад"}, true},
      {Value("Центральный"), {}, true},  // the name is the stored text itself
      {Value("99"), {}, true},           // no such record
      {Value("0"), {}, false},
      {Value(int64_t{0}), {}, false},
      {Value(""), {}, false},
      {Value(), {}, false},
  };
  for (const auto& c : cases) {
    asked.clear();
    // Each build uses a record with id 1, so the record is read. `asked` is cleared first so that
    // the count belongs to this case alone.
    const UIBuilder builder = Build(object, Value(Record{{"id", Value("1")}, {"Склад", c.value}}), services);
    const UIElement& e = builder.Descriptor.Elements.at(0);
    EXPECT_EQ(e.Options, c.options) << ToText(c.value);
    EXPECT_EQ(asked.size(), c.asks ? 1u : 0u) << ToText(c.value);
    if (c.asks) {
      EXPECT_EQ(asked[0], "Склады:" + ToText(c.value));
    }
    EXPECT_EQ(e.Placeholder, "Поиск в Склады...");
    EXPECT_EQ(e.RefTo, "Склады");
    EXPECT_EQ(e.FilterCategory, "Основные");
  }
}

// Only ДАТА and ДАТАВРЕМЯ fields are reformatted. A text field keeps an ISO-looking value, an
// already displayed date stays as it is, and a number in a date field keeps its type.
TEST(FormBuilder, StoredDatesShownForDisplay) {
  ObjectMetadata object;
  object.Name = "Событие";
  object.Fields = {Field("Начало", "ДАТАВРЕМЯ"), Field("День", "ДАТА"), Field("Код", "СТРОКА"),
                   Field("Конец", "ДАТА"), Field("Число", "ДАТА")};
  const Record record{{"Начало", Value("2025-03-05 14:07:09")},
                      {"День", Value("2025-03-05 12:00:00")},
                      {"Код", Value("2025-03-05")},
                      {"Конец", Value("05.03.2025")},
                      {"Число", Value(int64_t{5})}};
  const UIBuilder builder = Build(object, Value(record));
  const Record& data = builder.Descriptor.Data.AsRecord();
  EXPECT_EQ(ToText(Get(data, "Начало")), "05.03.2025 14:07");
  EXPECT_EQ(ToText(Get(data, "День")), "05.03.2025");  // a date-only field: its day, no time
  EXPECT_EQ(ToText(Get(data, "Код")), "2025-03-05");  // not a date field
  EXPECT_EQ(ToText(Get(data, "Конец")), "05.03.2025");
  EXPECT_EQ(Get(data, "Число"), Value(int64_t{5}));
}

// The status depends on the id and _posted. An id other than empty or 0 means stored. The document
// counts as posted only when _posted is integer 1, true, or the texts 1, true or ИСТИНА; a float
// 1.0 does not count, and _posted is ignored on a new record.
TEST(FormBuilder, DocumentStatus) {
  ObjectMetadata doc;
  doc.Name = "Счет";
  doc.Type = "DOCUMENT";
  struct Case {
    Record record;
    const char* label;
    const char* color;
  } cases[] = {
      {{{"id", Value("4")}, {"_posted", Value(int64_t{1})}}, "Проведен", "emerald"},
      {{{"id", Value("4")}, {"_posted", Value(true)}}, "Проведен", "emerald"},
      {{{"id", Value("4")}, {"_posted", Value("1")}}, "Проведен", "emerald"},
      {{{"id", Value("4")}, {"_posted", Value("true")}}, "Проведен", "emerald"},
      {{{"id", Value("4")}, {"_posted", Value("ИСТИНА")}}, "Проведен", "emerald"},
      {{{"id", Value(int64_t{4})}, {"_posted", Value(int64_t{1})}}, "Проведен", "emerald"},
      {{{"id", Value("4")}, {"_posted", Value(1.0)}}, "Записан", "gold"},
      {{{"id", Value("4")}, {"_posted", Value(int64_t{0})}}, "Записан", "gold"},
      {{{"id", Value("4")}}, "Записан", "gold"},
      {{{"id", Value("0")}, {"_posted", Value(int64_t{1})}}, "Новый", "secondary"},
      {{{"id", Value("")}}, "Новый", "secondary"},
      {{{"Номер", Value("5")}}, "Новый", "secondary"},
  };
  for (const auto& c : cases) {
    const UIBuilder builder = Build(doc, Value(c.record));
    EXPECT_EQ(builder.Descriptor.StatusLabel, c.label) << ToText(Value(c.record));
    EXPECT_EQ(builder.Descriptor.StatusColor, c.color) << ToText(Value(c.record));
  }
  doc.Type = "COLLECTION";
  // An object that is not a document gets no status, even for a posted record.
  EXPECT_EQ(Build(doc, Value(cases[0].record)).Descriptor.StatusLabel, "");
}

}  // namespace
}  // namespace vorn
