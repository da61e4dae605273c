#include "ui/descriptor_value.h"

namespace vorn {
namespace {

Value columnValue(const UIColumn& column) {
  return Value(Record{{"Name", Value(column.Name)},
                      {"Label", Value(column.Label)},
                      {"Type", Value(column.Type)},
                      {"RefTo", Value(column.RefTo)},
                      {"FilterCategory", Value(column.FilterCategory)}});
}

}  // namespace

Value ElementValue(const UIElement& element) {
  ValueList options;
  for (const std::string& option : element.Options) options.push_back(Value(option));
  ValueList columns;
  columns.of_records = true;
  for (const UIColumn& column : element.Columns) columns.push_back(columnValue(column));
  return Value(Record{{"ID", Value(element.ID)},
                      {"Type", Value(element.Type)},
                      {"Label", Value(element.Label)},
                      {"Value", element.Value.value_or(Value())},
                      {"Placeholder", Value(element.Placeholder)},
                      {"Required", Value(element.Required)},
                      {"ReadOnly", Value(element.ReadOnly)},
                      {"Style", Value(element.Style)},
                      {"Options", Value(std::move(options))},
                      {"Columns", Value(std::move(columns))},
                      {"Elements", ElementsValue(element.Elements)},
                      {"AutoLookup", Value(element.AutoLookup)},
                      {"DisableFolderSelect", Value(element.DisableFolderSelect)},
                      {"RefTo", Value(element.RefTo)},
                      {"FilterCategory", Value(element.FilterCategory)},
                      {"RawHTML", Value(element.RawHTML)},
                      {"IsRaw", Value(element.IsRaw)}});
}

Value ElementsValue(const std::vector<UIElement>& elements) {
  ValueList list;
  list.of_records = true;
  for (const UIElement& element : elements) list.push_back(ElementValue(element));
  return Value(std::move(list));
}

Record DescriptorRecord(const UIDescriptor& descriptor) {
  return Record{{"Title", Value(descriptor.Title)},
                {"ObjectType", Value(descriptor.ObjectType)},
                {"ObjectName", Value(descriptor.ObjectName)},
                {"Elements", ElementsValue(descriptor.Elements)},
                {"LogicJS", Value(descriptor.LogicJS)},
                {"Data", descriptor.Data},
                {"StatusLabel", Value(descriptor.StatusLabel)},
                {"StatusColor", Value(descriptor.StatusColor)},
                {"Uptime", Value(descriptor.Uptime)}};
}

}  // namespace vorn
