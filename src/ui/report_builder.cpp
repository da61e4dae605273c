/*
 * Builds the report page's data in three steps. NewReportBuilder fills the descriptor from the
 * report's columns, rows and timing. ReportFilterElements turns the parameters and the received
 * query values into filter inputs. ReportPageValue flattens the whole page into one template
 * record. Columns and parameters both get their element type from ReportElementType, so a column
 * and a parameter of the same type render alike.
 */
#include "ui/report_builder.h"

#include "ui/date_display.h"

#include "ui/descriptor_value.h"

namespace vorn {
namespace {

// Each map entry becomes a text member of one record, keyed as in the map.
Value TextMap(const std::map<std::string, std::string>& texts) {
  Record record;
  for (const auto& [key, text] : texts) record[key] = Value(text);
  return Value(std::move(record));
}

// The list is marked as holding records before it is filled, so templates can read each parameter
// as a record with Name, Type and RefTo.
Value ParamList(const std::vector<FieldMetadata>& params) {
  ValueList list;
  list.of_records = true;
  for (const auto& param : params)
    list.emplace_back(Record{{"Name", Value(param.Name)}, {"Type", Value(param.Type)}, {"RefTo", Value(param.RefTo)}});
  return Value(std::move(list));
}

// A missing key reads as empty text, which ReportFilterElements treats as no value received.
std::string Lookup(const std::map<std::string, std::string>& texts, const std::string& key) {
  auto found = texts.find(key);
  return found == texts.end() ? "" : found->second;
}

}  // namespace

std::string ReportElementType(const std::string& type) {
  if (type == data_type::kDate || type == data_type::kDateTime) return "DATE";
  if (type == data_type::kRef) return "SELECT";
  if (type == data_type::kBool) return "CHECKBOX";
  return "INPUT";
}

ReportPageData NewReportBuilder(const ObjectMetadata& report, std::vector<Record> rows, int64_t execution_ms) {
  ReportPageData page;
  page.Descriptor.Title = "Отчёт: " + report.Name;
  page.Descriptor.ObjectType = object_type::kReport;
  page.Descriptor.ObjectName = report.Name;
  // Columns become elements in the report's field order, with ID and Label both set to the bare
  // column name.
  for (const auto& column : report.Fields) {
    UIElement element;
    element.ID = column.Name;
    element.Label = column.Name;
    element.Type = ReportElementType(column.Type);
    page.Descriptor.Elements.push_back(std::move(element));
  }
  // ExecutionTime is stored twice: inside Data for the descriptor's templates, and on the page
  // itself.
  page.Descriptor.Data =
      Value(Record{{"Rows", Value::RecordList(std::move(rows))}, {"ExecutionTime", Value(execution_ms)}});
  page.ExecutionTime = execution_ms;
  // Only a record-valued Chart property is taken; any other value leaves ChartConfig empty, which
  // ReportPageValue turns into a null.
  if (const Value& chart = Get(report.Properties, "Chart"); chart.IsRecord()) page.ChartConfig = chart.AsRecord();
  return page;
}

std::vector<UIElement> ReportFilterElements(const std::vector<FieldMetadata>& params,
                                            const std::map<std::string, std::string>& query_params,
                                            const std::map<std::string, std::string>& query_names) {
  std::vector<UIElement> elements;
  for (const auto& param : params) {
    UIElement element;
    element.ID = "param_" + param.Name;
    element.Label = param.Name;
    element.Type = ReportElementType(param.Type);
    element.RefTo = param.RefTo;
    element.AutoLookup = true;
    // Only pure dates get the date-only placeholder; date-time parameters share the DATE type but
    // not this hint.
    if (param.Type == data_type::kDate) element.Placeholder = kDateOnlyPlaceholder;
    std::string value = Lookup(query_params, param.Name);
    // The value is set even when it is empty, so a parameter that was not received shows blank.
    element.Value = Value(value);
    // The single option pairs the id with its display name: value 42 with name Иванов gives
    // "42|Иванов", and with no name received it gives "42|".
    if (param.Type == data_type::kRef && !value.empty())
      element.Options.push_back(value + "|" + Lookup(query_names, param.Name));
    elements.push_back(std::move(element));
  }
  return elements;
}

Value ReportPageValue(const ReportPageData& page) {
  Record data = DescriptorRecord(page.Descriptor);
  data["CurrentPage"] = Value(page.CurrentPage);
  data["TotalPages"] = Value(page.TotalPages);
  data["Limit"] = Value(page.Limit);
  data["TotalRows"] = Value(page.TotalRows);
  data["Params"] = ParamList(page.Params);
  data["QueryParams"] = TextMap(page.QueryParams);
  data["QueryNames"] = TextMap(page.QueryNames);
  data["FilterElements"] = ElementsValue(page.FilterElements);
  data["ExecutionTime"] = Value(page.ExecutionTime);
  // An absent chart becomes a null value rather than a missing key, so templates can test it.
  data["ChartConfig"] = page.ChartConfig ? Value(*page.ChartConfig) : Value();
  return Value(std::move(data));
}

}  // namespace vorn
