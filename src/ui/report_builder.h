#pragma once
// The report page's data: the descriptor of the report object (one element per column, the
// decorated rows and the execution time), the paging, the parameters with the values
// received, their filter inputs and the chart settings.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/value.h"
#include "metadata/metadata.h"

namespace vorn {

struct ReportPageData {
  UIDescriptor Descriptor;  // Title "Отчёт: <name>", ObjectType "REPORT", ObjectName, Elements, Data
  int64_t CurrentPage = 1;
  int64_t TotalPages = 1;
  int64_t Limit = 50;
  int64_t TotalRows = 0;
  std::vector<FieldMetadata> Params;
  std::map<std::string, std::string> QueryParams;  // every query parameter's first value
  std::map<std::string, std::string> QueryNames;   // the same, references shown by name
  std::vector<UIElement> FilterElements;
  int64_t ExecutionTime = 0;                       // milliseconds of the page query
  std::optional<Record> ChartConfig;               // the report's "Chart" property
};

// How a report column or parameter of `type` is shown: "DATE" for dates, "SELECT" for
// references, "CHECKBOX" for booleans, "INPUT" for everything else.
std::string ReportElementType(const std::string& type);

// The page of `report` with its rows (already decorated for display) and the milliseconds
// their query took; Data holds "Rows" and "ExecutionTime".
ReportPageData NewReportBuilder(const ObjectMetadata& report, std::vector<Record> rows, int64_t execution_ms);

// One filter input per parameter, in order: ID "param_" + name, the value received and, for
// a reference with a value, the one option "<value>|<its display name>".
std::vector<UIElement> ReportFilterElements(const std::vector<FieldMetadata>& params,
                                            const std::map<std::string, std::string>& query_params,
                                            const std::map<std::string, std::string>& query_names);

// The page as template data: the descriptor's members followed by the page's own.
Value ReportPageValue(const ReportPageData& page);

}  // namespace vorn
