// The pieces of CSV import and export that need no database: header clean-up, when a row
// of a hierarchical collection may be saved, and the tree order of exported records.
#include <gtest/gtest.h>

#include "web/pages/csv_pages.h"

namespace vorn::web {
namespace {

TEST(CSVRows, HeadersLoseBlanksAndTheByteOrderMark) {
  EXPECT_EQ(normalizeCSVHeaders({"\xEF\xBB\xBFid", " Наименование ", "\tЦена\u00A0", "\xEF\xBB\xBF x"}),
            (std::vector<std::string>{"id", "Наименование", "Цена", " x"}));
}

TEST(CSVRows, ARowIsReadyWhenItsParentIsNoneAnIdOrAKnownName) {
  const std::set<std::string> known = {"Корень", "П-1"};
  struct Case {
    Value parent;  // null: no parent cell at all
    bool ready;
  } cases[] = {
      {Value(), true},         {Value(""), true},        {Value("  "), true},     {Value("0"), true},
      {Value("17"), true},     {Value("-3"), true},      {Value("+4"), true},     {Value(" 5 "), true},
      {Value(int64_t{9}), true}, {Value("Корень"), true}, {Value(" Корень "), true}, {Value("П-1"), true},
      {Value("Ветка"), false}, {Value("12a"), false},    {Value("корень"), false}, {Value(1.5), false},
  };
  for (const Case& c : cases) {
    csvImportRow row{1, {{"Наименование", Value("x")}}};
    if (!c.parent.IsNull()) row.Data["Родитель"] = c.parent;
    EXPECT_EQ(isCSVRowReadyForImport(row, "Родитель", known), c.ready) << ToText(c.parent);
  }
  csvImportRow null_parent{1, {{"Родитель", Value()}}};
  EXPECT_TRUE(isCSVRowReadyForImport(null_parent, "Родитель", {}));
}

TEST(CSVRows, ExportOrderIsTreeOrder) {
  auto node = [](int64_t id, std::vector<Record> children = {}) {
    return Record{{"id", Value(id)}, {"_children", Value::RecordList(std::move(children))}};
  };
  std::vector<Record> roots = {node(1, {node(2, {node(5)}), node(3)}), node(4, {node(6)}), node(7)};
  std::vector<int64_t> ids;
  for (const Record* record : flattenExportRows(roots)) ids.push_back(Get(*record, "id").AsInt());
  EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 5, 3, 4, 6, 7}));
}

}  // namespace
}  // namespace vorn::web
