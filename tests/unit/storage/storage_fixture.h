#pragma once
// A fresh database in a temporary folder and an empty registry for every test; helpers to
// build metadata directly.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metadata/registry.h"
#include "storage/storage.h"
#include "support/temp_dir.h"

namespace vorn {
// Readable values in failure messages.
inline void PrintTo(const Value& value, std::ostream* out) {
  *out << (value.IsText() ? "text " : value.IsInt() ? "int " : value.IsReal() ? "real " : "") << ToText(value);
}
}  // namespace vorn

namespace vorn::test {

FieldMetadata Field(std::string name, std::string type = data_type::kString, std::string ref_to = "");
FieldMetadata Dimension(std::string name, std::string type = data_type::kString);
FieldMetadata Resource(std::string name);
ObjectMetadata Object(std::string name, std::string type, std::vector<FieldMetadata> fields,
                      std::vector<TablePartMetadata> parts = {});

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string DbPath() const { return (dir_ / "vorn.db").string(); }
  // Registers the objects and synchronises the schema (console output swallowed).
  void Define(const std::vector<ObjectMetadata>& objects);
  // Saves and expects success.
  int64_t MustSave(const std::string& object, const Record& record);
  Record MustGet(const std::string& object, int64_t id);
  // Rows of a raw query, failing the test on error.
  std::vector<Record> Rows(const std::string& sql);

  TempDir dir_;
};

// Column names of a table in order.
std::vector<std::string> ColumnNames(const std::string& table);
// "name TYPE" of each column in order.
std::vector<std::string> ColumnTypes(const std::string& table);

}  // namespace vorn::test
