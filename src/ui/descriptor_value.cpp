#include "ui/descriptor_value.h"

#include <utility>

namespace vorn {
namespace {

// Builds a record from members given in ascending order of their keys: each one is placed
// at the end of the tree without a search, its value moved in.
class SortedRecord {
 public:
  SortedRecord& Add(const char* key, Value value) {
    record_.emplace_hint(record_.end(), key, std::move(value));
    return *this;
  }
  Record Take() { return std::move(record_); }

 private:
  Record record_;
};

Value columnValue(UIColumn column) {
  return Value(SortedRecord()
                   .Add("FilterCategory", Value(std::move(column.FilterCategory)))
                   .Add("Label", Value(std::move(column.Label)))
                   .Add("Name", Value(std::move(column.Name)))
                   .Add("RefTo", Value(std::move(column.RefTo)))
                   .Add("Type", Value(std::move(column.Type)))
                   .Take());
}

}  // namespace

Value ElementValue(UIElement element) {
  ValueList options;
  options.reserve(element.Options.size());
  for (std::string& option : element.Options) options.emplace_back(std::move(option));
  ValueList columns;
  columns.of_records = true;
  columns.reserve(element.Columns.size());
  for (UIColumn& column : element.Columns) columns.push_back(columnValue(std::move(column)));
  return Value(SortedRecord()
                   .Add("AutoLookup", Value(element.AutoLookup))
                   .Add("Columns", Value(std::move(columns)))
                   .Add("DisableFolderSelect", Value(element.DisableFolderSelect))
                   .Add("Elements", ElementsValue(std::move(element.Elements)))
                   .Add("FilterCategory", Value(std::move(element.FilterCategory)))
                   .Add("ID", Value(std::move(element.ID)))
                   .Add("IsRaw", Value(element.IsRaw))
                   .Add("Label", Value(std::move(element.Label)))
                   .Add("Options", Value(std::move(options)))
                   .Add("Placeholder", Value(std::move(element.Placeholder)))
                   .Add("RawHTML", Value(std::move(element.RawHTML)))
                   .Add("ReadOnly", Value(element.ReadOnly))
                   .Add("RefTo", Value(std::move(element.RefTo)))
                   .Add("Required", Value(element.Required))
                   .Add("Style", Value(std::move(element.Style)))
                   .Add("Type", Value(std::move(element.Type)))
                   .Add("Value", element.Value ? std::move(*element.Value) : Value())
                   .Take());
}

Value ElementsValue(std::vector<UIElement> elements) {
  ValueList list;
  list.of_records = true;
  list.reserve(elements.size());
  for (UIElement& element : elements) list.push_back(ElementValue(std::move(element)));
  return Value(std::move(list));
}

Record DescriptorRecord(UIDescriptor descriptor) {
  return SortedRecord()
      .Add("Data", std::move(descriptor.Data))
      .Add("Elements", ElementsValue(std::move(descriptor.Elements)))
      .Add("LogicJS", Value(std::move(descriptor.LogicJS)))
      .Add("ObjectName", Value(std::move(descriptor.ObjectName)))
      .Add("ObjectType", Value(std::move(descriptor.ObjectType)))
      .Add("StatusColor", Value(std::move(descriptor.StatusColor)))
      .Add("StatusLabel", Value(std::move(descriptor.StatusLabel)))
      .Add("Title", Value(std::move(descriptor.Title)))
      .Add("Uptime", Value(std::move(descriptor.Uptime)))
      .Take();
}

}  // namespace vorn
