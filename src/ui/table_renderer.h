#pragma once
// The table component: the editable HTML block of one table part of a form (caption, head,
// one row per stored line, the add-row button, a hidden template row for new lines and a
// script recalculating cells while the user types). Plain HTML assembled in one pass;
// every value is HTML-escaped. The browser script relies on its classes and attributes:
// ".table-part-container" with "data-table-name"/"data-required", ".table-body",
// ".table-row", "data-column" on every cell input, "template-<name>" for the template row.
#include <string>
#include <vector>

#include "core/value.h"
#include "metadata/metadata.h"

namespace vorn {

// The block for table part `name` with `columns`; `rules` are the owning object's rules
// (those triggered by "<name>.<column>" become the row script), `rows` the stored lines.
// No side effects; never fails.
std::string RenderTableComponent(const std::string& name, const std::vector<FieldMetadata>& columns, bool required,
                                 const std::vector<LogicRule>& rules, const std::vector<Record>& rows);

// The parts of a table part's block that its configuration alone decides: everything
// before the stored lines, and the row script. Made once, they serve every record's block.
struct TableComponentFrame {
  std::string head;
  std::string script;
};
TableComponentFrame TableFrame(const std::string& name, const std::vector<FieldMetadata>& columns, bool required,
                               const std::vector<LogicRule>& rules);
// The block of RenderTableComponent from its frame, the stored lines and the template row
// (whose date cells that default to now show the time of the call).
std::string RenderTableComponent(const TableComponentFrame& frame, const std::string& name,
                                 const std::vector<FieldMetadata>& columns, const std::vector<Record>& rows);

// The key under which a stored row carries the id of the record its reference cell
// `column` shows by name; the cell hands it to the browser as "data-ref-id".
inline std::string RefIdKey(const std::string& column) { return "_ref_id_" + column; }

// The row records of a table part's value: the records of a list (other elements are
// skipped); nothing for any other value.
std::vector<Record> TableRows(const Value& value);

}  // namespace vorn
