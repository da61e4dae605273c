/*
 * Builds the per-object form layout that requests share, and the per-request form descriptor made
 * from it. BuildFormLayout either copies the declared layout and turns table elements naming a
 * table part into raw slots, or generates elements from fields, table parts and buttons. It then
 * prepares reference elements without a record and marks date-only inputs. BuildFromMetadata
 * copies that layout, renders each table slot with the record's rows and fills defaults when no
 * data was set. It hints the next number of a new numbered record and prepares references with the
 * record's values. FinalizeData then rewrites dates for display and sets the document status
 * badge.
 */
#include "ui/form_builder.h"

#include <fmt/format.h>

#include "core/log.h"
#include "core/unicode.h"
#include "ui/date_display.h"
#include "ui/record_flag.h"
#include "ui/table_renderer.h"
#include "ui/transpiler.h"

namespace vorn {
namespace {

// A field default with this text is replaced by the current time in display form.
constexpr const char* kNowDefault = "ТЕКУЩАЯ_ДАТА_ВРЕМЯ";

bool isDateType(const std::string& type) { return type == data_type::kDate || type == data_type::kDateTime; }

std::string autoElementType(const FieldMetadata& field) {
  // The textarea flag is checked first, so it wins over the field's data type.
  if (field.IsTextarea) return "TEXTAREA";
  if (isDateType(field.Type)) return "DATE";
  if (field.Type == data_type::kRef) return "SELECT";
  if (field.Type == data_type::kBool) return "CHECKBOX";
  return "INPUT";
}

// The table part's entry of a layout: where its element stands and the frame of its block.
FormLayout::Table layoutTable(const ObjectMetadata& object, const TablePartMetadata& part, std::vector<size_t> path) {
  return {std::move(path), part, TableFrame(part.Name, part.Columns, part.Required, object.Rules)};
}

// Layout mode: buttons are logged and every TABLE element, at any depth, that names a table
// part becomes that part's table component (one that names no table part stays as it is).
void layoutTables(std::vector<UIElement>& elements, const ObjectMetadata& object, std::vector<size_t>& path,
                  std::vector<FormLayout::Table>& tables) {
  for (size_t i = 0; i < elements.size(); ++i) {
    UIElement& element = elements[i];
    // The path holds this element's index at each depth: {2,0} is the first child of the third
    // top-level element. It is popped after the children so siblings get correct paths.
    path.push_back(i);
    if (element.Type == "BUTTON") {
      LogPlain("UIBuilder", fmt::format("Adding Button from Layout: {} (Action: {})", element.Label,
                                        element.Value ? ToText(*element.Value) : "<nil>"));
    } else if (element.Type == "TABLE") {
      LogPlain("UIBuilder", "Rendering Table Component: " + element.Label);
      if (const TablePartMetadata* part = object.FindTablePart(element.Label)) {
        // Marked raw so the page inserts its RawHTML, which BuildFromMetadata fills per request.
        element.IsRaw = true;
        tables.push_back(layoutTable(object, *part, path));
      }
    }
    // Children are visited for every element type, so tables inside containers are found too.
    if (!element.Elements.empty()) layoutTables(element.Elements, object, path, tables);
    path.pop_back();
  }
}

std::vector<UIElement> autoElements(const ObjectMetadata& object, std::vector<FormLayout::Table>& tables) {
  std::vector<UIElement> elements;
  for (const FieldMetadata& field : object.Fields) {
    UIElement element;
    element.ID = "field_" + field.Name;
    element.Label = field.Name;
    element.Type = autoElementType(field);
    if (field.Type == data_type::kRef) {
      element.AutoLookup = true;
      // Folder selection stays enabled only when the field refers to the object itself.
      element.DisableFolderSelect = field.RefTo != object.Name;
    }
    elements.push_back(std::move(element));
  }
  for (const TablePartMetadata& part : object.TableParts) {
    LogPlain("UIBuilder", "Auto-rendering Table: " + part.Name);
    UIElement element;
    element.ID = "table_" + part.Name;
    element.Label = part.Name;
    element.IsRaw = true;
    // Generated elements are flat, so the path is a single index: the position this element gets
    // once pushed.
    tables.push_back(layoutTable(object, part, {elements.size()}));
    elements.push_back(std::move(element));
  }
  for (const ButtonMetadata& button : object.Buttons) {
    LogPlain("UIBuilder", fmt::format("Adding Button from Metadata: {} (Action: {})", button.Label, button.Action));
    UIElement element;
    element.ID = "btn_" + button.Action;
    element.Type = "BUTTON";
    element.Label = button.Label;
    // The button's value holds its action.
    element.Value = Value(button.Action);
    elements.push_back(std::move(element));
  }
  return elements;
}

UIElement& elementAt(std::vector<UIElement>& elements, const std::vector<size_t>& path) {
  // Every path built here has at least one index, so front() is valid.
  UIElement* element = &elements[path.front()];
  for (size_t i = 1; i < path.size(); ++i) element = &element->Elements[path[i]];
  return *element;
}

Record defaultRecord(const ObjectMetadata& object) {
  Record record;
  for (const FieldMetadata& field : object.Fields) {
    if (!field.Default) continue;
    // Defaults are built on each BuildFromMetadata call, so the current-time default holds the
    // moment of the request.
    record[field.Name] = ToText(*field.Default) == kNowDefault ? Value(DisplayNow()) : *field.Default;
  }
  return record;
}

// Date-only fields are typed and picked without a time: their inputs carry the date-only
// placeholder, which the page template turns into a date picker without a clock.
void markDateOnly(std::vector<UIElement>& elements, const ObjectMetadata& object) {
  for (UIElement& element : elements) {
    if (!element.Elements.empty()) markDateOnly(element.Elements, object);
    // Only DATE elements whose label names a field are checked, and only plain date fields get the
    // placeholder; date-time fields keep their clock.
    const FieldMetadata* field = element.Type == "DATE" ? object.FindField(element.Label) : nullptr;
    if (field && field->Type == data_type::kDate) element.Placeholder = kDateOnlyPlaceholder;
  }
}

bool isNewRecord(const Record& record) {
  const Value& id = Get(record, "id");
  // A null id, an empty text or the text "0" marks a record not yet saved.
  return id.IsNull() || (id.IsText() && (id.AsText().empty() || id.AsText() == "0"));
}

// A new record of a numbered object whose number is still empty.
bool awaitsNumber(const ObjectMetadata& object, const Value& data) {
  if (object.NumberingTemplate.empty() || object.NumberingField.empty()) return false;
  // A form without data is a new record too.
  if (data.IsNull()) return true;
  if (!data.IsRecord() || !isNewRecord(data.AsRecord())) return false;
  const std::string number = TrimSpace(ToText(Get(data.AsRecord(), object.NumberingField)));
  // An empty or "<nil>" text counts as no number yet.
  return number.empty() || number == "<nil>";
}

// A new record's number is taken when it is saved, so the form does not offer it as a value
// (two users would both see it as theirs): the field stays empty and shows the number the
// record would get now as a hint. It is not required either, as the save fills it.
void hintNumber(std::vector<UIElement>& elements, const std::string& field, const std::string& hint) {
  for (UIElement& element : elements) {
    if (!element.Elements.empty()) hintNumber(element.Elements, field, hint);
    // Only text inputs with the number field's label get the hint; other element types are left
    // alone.
    if (element.Label != field || (element.Type != "INPUT" && element.Type != "TEXTAREA")) continue;
    element.Placeholder = hint;
    element.Required = false;
  }
}

}  // namespace

std::shared_ptr<FormLayout> BuildFormLayout(const ObjectMetadata& object) {
  auto layout = std::make_shared<FormLayout>();
  layout->LogicJS = TranspileToJS(object.Name, object.Rules);
  if (!object.Layout.empty()) {
    LogPlain("UIBuilder", fmt::format("Processing Layout for {} ({} elements)", object.Name, object.Layout.size()));
    layout->Elements = object.Layout;  // the declared layout is never changed
    std::vector<size_t> path;
    layoutTables(layout->Elements, object, path, layout->Tables);
  } else {
    LogPlain("UIBuilder", "Auto-generating Layout for " + object.Name);
    layout->Elements = autoElements(object, layout->Tables);
  }
  // A default builder has null Data, so this only sets placeholder, RefTo and FilterCategory and
  // clears options.
  UIBuilder{}.fillRefOptions(layout->Elements, object);  // without a record: no current values
  markDateOnly(layout->Elements, object);
  return layout;
}

UIBuilder NewFormBuilder(const ObjectMetadata& object, FormBuilderServices services) {
  return NewFormBuilder(object, BuildFormLayout(object), std::move(services));
}

UIBuilder NewFormBuilder(const ObjectMetadata& object, std::shared_ptr<const FormLayout> layout,
                         FormBuilderServices services) {
  UIBuilder builder;
  builder.services = std::move(services);
  builder.Descriptor.Title = "Форма: " + object.Name;
  builder.Descriptor.ObjectType = "FORM";
  builder.Descriptor.ObjectName = object.Name;
  builder.Descriptor.LogicJS = layout->LogicJS;
  builder.Layout = std::move(layout);
  return builder;
}

void UIBuilder::BuildFromMetadata(const ObjectMetadata& object) {
  // A builder made without a shared layout builds its own here.
  if (!Layout) Layout = BuildFormLayout(object);
  // The shared layout is copied so per-request table blocks and hints never change it.
  std::vector<UIElement> elements = Layout->Elements;
  for (const FormLayout::Table& table : Layout->Tables) {
    std::vector<Record> rows;
    // Rows come from the record's member named after the table part; without a record the table is
    // rendered empty.
    if (Descriptor.Data.IsRecord()) rows = TableRows(Get(Descriptor.Data.AsRecord(), table.part.Name));
    elementAt(elements, table.path).RawHTML =
        RenderTableComponent(table.frame, table.part.Name, table.part.Columns, rows);
  }
  if (!object.Layout.empty()) {
    // Layout mode replaces the descriptor's elements; auto mode below appends to any the caller
    // set before.
    Descriptor.Elements = std::move(elements);
  } else {
    for (UIElement& element : elements) Descriptor.Elements.push_back(std::move(element));
  }
  // Defaults apply only when no data was set; with no defaults Data stays null.
  if (Descriptor.Data.IsNull()) {
    Record defaults = defaultRecord(object);
    if (!defaults.empty()) Descriptor.Data = Value(std::move(defaults));
  }
  if (awaitsNumber(object, Descriptor.Data)) {
    // An unset service or an empty answer leaves the field without a hint.
    const std::string next = services.next_number ? services.next_number(object) : "";
    // Example: a next number "42" gives the placeholder "42 (присваивается при записи)".
    if (!next.empty()) hintNumber(Descriptor.Elements, object.NumberingField, next + " (присваивается при записи)");
  }
  // Called again now with the record, so reference elements also get their current value as an
  // option.
  fillRefOptions(Descriptor.Elements, object);
  FinalizeData(object);
}

void UIBuilder::fillRefOptions(std::vector<UIElement>& elements, const ObjectMetadata& object) {
  for (UIElement& element : elements) {
    if (!element.Elements.empty()) fillRefOptions(element.Elements, object);
    const FieldMetadata* field = nullptr;
    for (const FieldMetadata& candidate : object.Fields) {
      // The first reference-typed field with the element's label is used; other elements are
      // skipped.
      if (candidate.Name == element.Label && candidate.Type == data_type::kRef) {
        field = &candidate;
        break;
      }
    }
    if (!field) continue;
    element.Placeholder = "Поиск в " + field->RefTo + "...";
    element.RefTo = field->RefTo;
    element.FilterCategory = field->FilterCategory;
    // Cleared first so options from the layout pass never linger.
    element.Options.clear();
    if (!Descriptor.Data.IsRecord()) continue;
    const Value& value = Get(Descriptor.Data.AsRecord(), element.Label);
    const std::string text = ToText(value);
    // Empty, "<nil>" and "0" mean no reference is set.
    if (text.empty() || text == "<nil>" || text == "0") continue;
    const std::string name = services.single_name ? services.single_name(field->RefTo, value) : "";
    // An option is added only when a name was found that differs from the id, e.g. "17|Main
    // warehouse".
    if (!name.empty() && name != text) element.Options.push_back(text + "|" + name);
  }
}

void UIBuilder::FinalizeData(const ObjectMetadata& object) {
  const bool document = object.Type == object_type::kDocument;
  if (Descriptor.Data.IsRecord()) {
    Record& record = Descriptor.Data.AsRecord();
    for (const FieldMetadata& field : object.Fields) {
      if (!isDateType(field.Type)) continue;
      auto it = record.find(field.Name);
      // Only text values are rewritten; missing or non-text values stay as they are.
      if (it == record.end() || !it->second.IsText()) continue;
      if (auto shown = StoredDateForDisplay(it->second.AsText())) it->second = Value(*shown);
      // Plain date fields are then cut to the day: "2025-03-05 14:07:00" becomes "05.03.2025
      // 14:07", then "05.03.2025".
      if (field.Type == data_type::kDate) it->second = Value(DateOnlyDisplay(it->second.AsText()));
    }
    // A saved document shows whether it is posted; this return skips the "new" badge below.
    if (document && !isNewRecord(record)) {
      const bool posted = RecordFlagSet(Get(record, "_posted"));
      Descriptor.StatusLabel = posted ? "Проведен" : "Записан";
      Descriptor.StatusColor = posted ? "emerald" : "gold";
      return;
    }
  } else if (!Descriptor.Data.IsNull()) {
    // Data that is neither a record nor null gets no badge.
    return;
  }
  // Reached with null data or a new record: a document is then shown as new.
  if (document) {
    Descriptor.StatusLabel = "Новый";
    Descriptor.StatusColor = "secondary";
  }
}

}  // namespace vorn
