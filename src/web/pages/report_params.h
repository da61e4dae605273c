#pragma once
// Report parameters: declared by "ПАРАМЕТР" lines of the report's block in the
// configuration text (not kept in the metadata, so edits apply without a restart), and
// put into the report's query so that a value received from outside is only ever text.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/metadata.h"

namespace vorn::web {

// The parameters of `report` in declared order. Its block runs from "ОТЧЁТ <report>" to the
// first following "КОНЕЦ"; each line of it that reads, after optional blanks,
// "ПАРАМЕТР <name> <type>" (and for "ВЫБОР" optionally the target object) declares one,
// names being letters, digits and "_" separated by blanks or tabs. The type is upper-cased.
std::vector<FieldMetadata> ReportParams(std::string_view config, const std::string& report);

// The value of a date parameter typed as day.month.year (optionally followed by a blank and
// a time) as year-month-day. A "ДАТА" parameter is a whole day: any time is dropped. A
// "ДАТАВРЕМЯ" parameter keeps its time. An end date (a name ending in "По", such as
// "ДатаПо") without a time takes its whole day (" 23:59:59"). Other parameters and other
// values are returned as they are.
std::string ParamDateText(const FieldMetadata& param, const std::string& value);

// `text` with every single quote doubled, as it stands inside an SQL text literal.
std::string DoubleQuotes(const std::string& text);

// `sql` with every placeholder "{{name}}" of `values` replaced so that the value can never
// become SQL: inside a single-quoted literal by the value with its quotes doubled; in the
// statement itself by a complete quoted literal; inside a double-quoted, back-quoted or
// bracketed identifier by the value with that closing character doubled (dropped for
// brackets); inside a comment by nothing. NUL characters of values are dropped. The query is
// scanned once, so a value is never itself searched for placeholders; placeholders of other
// names stay as written.
std::string SubstituteParams(const std::string& sql, const std::map<std::string, std::string>& values);

}  // namespace vorn::web
