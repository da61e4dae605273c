#pragma once
// A fresh database in a temporary folder as the process-wide storage, and the steps tests
// take on it. The console lines the storage prints are swallowed, so these must not be
// called while a test is already capturing the output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metadata/registry.h"
#include "core/utf8_path.h"
#include "storage/storage.h"
#include "support/temp_dir.h"

namespace vorn::test {

inline std::string DatabaseFile(const TempDir& dir) { return Utf8FromPath(dir / "vorn.db"); }

// Opens a new database file in `dir`; call storage::Disconnect() when the test ends.
inline void ConnectFresh(const TempDir& dir) {
  testing::internal::CaptureStdout();
  auto connected = storage::Connect(DatabaseFile(dir));
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(connected) << connected.error().message;
}

// Registers the objects and creates their tables.
inline void Define(const std::vector<ObjectMetadata>& objects) {
  for (const auto& object : objects) ASSERT_TRUE(GlobalRegistry().Register(object)) << object.Name;
  testing::internal::CaptureStdout();
  auto synced = storage::SyncSchema(objects);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(synced) << synced.error().message;
}

// Saves and expects success; the new (or given) id, 0 on failure.
inline int64_t MustSave(const std::string& object, const Record& record) {
  testing::internal::CaptureStdout();
  auto id = storage::Save(object, record);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(id) << object << ": " << (id ? "" : id.error().message);
  return id.value_or(0);
}

// Rows of a raw query, failing the test on error.
inline std::vector<Record> Select(const std::string& sql) {
  auto rows = storage::QueryRaw(sql);
  EXPECT_TRUE(rows) << sql << ": " << (rows ? "" : rows.error().message);
  return rows.value_or(std::vector<Record>{});
}

}  // namespace vorn::test
