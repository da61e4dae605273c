#include "storage_fixture.h"

namespace vorn::test {

FieldMetadata Field(std::string name, std::string type, std::string ref_to) {
  FieldMetadata field;
  field.Name = std::move(name);
  field.Type = std::move(type);
  field.RefTo = std::move(ref_to);
  return field;
}

FieldMetadata Dimension(std::string name, std::string type) {
  FieldMetadata field = Field(std::move(name), std::move(type));
  field.IsDimension = true;
  return field;
}

FieldMetadata Resource(std::string name) {
  FieldMetadata field = Field(std::move(name), data_type::kNumber);
  field.IsResource = true;
  return field;
}

ObjectMetadata Object(std::string name, std::string type, std::vector<FieldMetadata> fields,
                      std::vector<TablePartMetadata> parts) {
  ObjectMetadata object;
  object.Name = std::move(name);
  object.Type = std::move(type);
  object.Fields = std::move(fields);
  object.TableParts = std::move(parts);
  return object;
}

void StorageTest::SetUp() {
  GlobalRegistry().Clear();
  testing::internal::CaptureStdout();
  auto connected = storage::Connect(DbPath());
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(connected) << connected.error().message;
}

void StorageTest::TearDown() {
  storage::Disconnect();
  GlobalRegistry().Clear();
}

void StorageTest::Define(const std::vector<ObjectMetadata>& objects) {
  for (const auto& object : objects) ASSERT_TRUE(GlobalRegistry().Register(object));
  testing::internal::CaptureStdout();
  auto synced = storage::SyncSchema(objects);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(synced) << synced.error().message;
}

int64_t StorageTest::MustSave(const std::string& object, const Record& record) {
  testing::internal::CaptureStdout();
  auto saved = storage::Save(object, record);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(saved) << saved.error().message;
  return saved.value_or(0);
}

Record StorageTest::MustGet(const std::string& object, int64_t id) {
  auto record = storage::GetByID(object, Value(id));
  EXPECT_TRUE(record) << record.error().message;
  return record.value_or(Record{});
}

std::vector<Record> StorageTest::Rows(const std::string& sql) {
  auto rows = storage::QueryRaw(sql);
  EXPECT_TRUE(rows) << sql << ": " << rows.error().message;
  return rows.value_or(std::vector<Record>{});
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
