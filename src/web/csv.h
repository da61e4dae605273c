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

// Spreadsheet programs run a cell beginning with "=", "+", "-", "@", a tab or a carriage
// return as a formula. An exported text that begins so (and is no number) is written after
// an apostrophe, which the program shows as text; a text that itself begins with an
// apostrophe gets a second one, so that reading the file back is exact.
std::string SpreadsheetSafeText(const std::string& text);
// The stored text of an imported cell: one leading apostrophe is dropped when a formula
// character or another apostrophe follows it (what SpreadsheetSafeText added, or the mark
// by which a person types such a text into a spreadsheet); any other cell, one beginning
// with an apostrophe and ordinary text included, is kept as it stands.
std::string TextFromSpreadsheet(std::string cell);

}  // namespace vorn::web
