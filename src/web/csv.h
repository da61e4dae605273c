#pragma once
// The CSV dialect of list export and import, made for spreadsheet programs with Russian
// settings: cells separated by ";", records ended by a line feed; a cell is enclosed in
// double quotes when it contains ";", a double quote, a carriage return or a line feed, or
// begins with white space, and double quotes inside are doubled.
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace vorn::web {

using CSVRecord = std::vector<std::string>;

// Every record of `text`. Empty lines are skipped; a record may also end with CR LF (a
// CR LF inside quotes is read as a line feed). Every record must have as many cells as the
// first one, and quotes must follow the rules above; otherwise the whole text is refused
// with a Russian message naming the record (the first being 1) and the line it starts on.
Result<std::vector<CSVRecord>> ReadCSV(std::string_view text);

// Appends one record, quoted where the dialect needs it, with its line feed.
void WriteCSVRecord(std::string& out, const CSVRecord& cells);

}  // namespace vorn::web
