#pragma once
// "/export/<object>": every record of an object as a CSV file (web/csv.h), hierarchical
// collections in tree order, table parts as JSON inside their cells.
// "/import/<object>?mode=append|replace": records read from the uploaded CSV file (field
// "file"), added to the existing ones or replacing them all; parents of a hierarchical
// collection are imported before their children, whatever the order of the lines.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/value.h"
#include "web/router.h"

namespace vorn::web {

void handleExport(const WebRequest& request, httplib::Response& response);
void handleImport(const WebRequest& request, httplib::Response& response);

// One data record of an imported file: its position (the header being 0) and its cells
// under their header names; `Refused` tells why the row cannot be saved as it was read.
struct csvImportRow {
  int64_t LineNumber = 0;
  Record Data;
  std::string Refused;
};

// The records of a list (roots with their "_children") in tree order: each record directly
// followed by its subtree, depth first. The pointers point into `records`.
std::vector<const Record*> flattenExportRows(const std::vector<Record>& records);

// Header cells without surrounding white space and without a leading byte order mark.
std::vector<std::string> normalizeCSVHeaders(std::vector<std::string> headers);

// Whether the row can be saved now: it names no parent, names it by id (or "0"), or names
// a record already known by its "Наименование" or "Номер" (`knownNames`).
bool isCSVRowReadyForImport(const csvImportRow& row, const std::string& parentField,
                            const std::set<std::string>& knownNames);

}  // namespace vorn::web
