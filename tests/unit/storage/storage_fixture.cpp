#include "storage_fixture.h"

namespace vorn::test {

void StorageTest::SetUp() {
  GlobalRegistry().Clear();
  ConnectFresh(dir_);
}

void StorageTest::TearDown() {
  storage::Disconnect();
  GlobalRegistry().Clear();
}

Record StorageTest::MustGet(const std::string& object, int64_t id) {
  auto record = storage::GetByID(object, Value(id));
  EXPECT_TRUE(record) << record.error().message;
  // After the non-fatal expectation, a failed lookup gives an empty Record, so the caller can go
  // on.
  return record.value_or(Record{});
}

std::vector<std::string> ColumnNames(const std::string& table) {
  std::vector<std::string> names;
  auto rows = storage::Query("SELECT name FROM pragma_table_info(?) ORDER BY cid", {Value(table)});
  if (rows)
    for (const auto& row : *rows) names.push_back(ToText(Get(row, "name")));
  return names;
}

std::vector<std::string> ColumnTypes(const std::string& table) {
  std::vector<std::string> out;
  auto rows = storage::Query("SELECT name, type FROM pragma_table_info(?) ORDER BY cid", {Value(table)});
  if (rows)
    for (const auto& row : *rows) out.push_back(ToText(Get(row, "name")) + " " + ToText(Get(row, "type")));
  return out;
}

}  // namespace vorn::test
