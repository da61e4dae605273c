#pragma once
// A fresh database in a temporary folder and an empty registry for every test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metadata/registry.h"
#include "storage/storage.h"
#include "support/metadata_builders.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace vorn {
// Readable values in failure messages.
inline void PrintTo(const Value& value, std::ostream* out) {
  *out << (value.IsText() ? "text " : value.IsInt() ? "int " : value.IsReal() ? "real " : "") << ToText(value);
}
}  // namespace vorn

namespace vorn::test {

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string DbPath() const { return DatabaseFile(dir_); }
  Record MustGet(const std::string& object, int64_t id);

  TempDir dir_;
};

// Column names of a table in order.
std::vector<std::string> ColumnNames(const std::string& table);
// "name TYPE" of each column in order.
std::vector<std::string> ColumnTypes(const std::string& table);

}  // namespace vorn::test
