/*
 * Loads a test configuration and opens its database. Load writes the script into the temporary
 * folder, parses it into the global registry, connects storage to data/vorn.db there and creates
 * the tables, so it has to run before Insert or Exists. Insert and Exists call storage directly
 * and bypass HTTP. TearDown closes the database after the web fixture's own teardown.
 */
#include "http/configured_fixture.h"
#include "core/utf8_path.h"

#include "dsl/dsl_parser_wrapper.h"
#include "metadata/registry.h"
#include "storage/storage.h"
#include "support/temp_dir.h"

namespace vorn::test {

void ConfiguredWebTest::Load(const std::string& config) {
  WriteFile(dir->path() / "dsl_scripts" / "main.vorn", config);
  Registry& registry = GlobalRegistry();
  dsl::DslParserWrapper parser(registry);
  ASSERT_TRUE(parser.Parse(config));
  // A parse that returns true can still report errors, so the error list must also be empty. The
  // streamed front() is evaluated only when the assertion fails, that is, when the list is not
  // empty.
  ASSERT_TRUE(parser.Errors().empty()) << parser.Errors().front();
  auto connected = storage::Connect(Utf8FromPath(dir->path() / "data" / "vorn.db"));
  ASSERT_TRUE(connected) << connected.error().message;
  auto synced = storage::SyncSchema(registry.GetAll());
  ASSERT_TRUE(synced) << synced.error().message;
}

void ConfiguredWebTest::TearDown() {
  // The web fixture is torn down first, and the database connection is closed after it.
  WebTest::TearDown();
  storage::Disconnect();
}

int64_t ConfiguredWebTest::Insert(const std::string& object, const Record& record) {
  auto saved = storage::Save(object, record);
  EXPECT_TRUE(saved) << saved.error().message;
  // A failed save records a test failure and returns 0 in place of an id, so the calling test goes
  // on.
  return saved.value_or(0);
}

bool ConfiguredWebTest::Exists(const std::string& object, int64_t id) {
  return storage::GetByID(object, Value(id)).has_value();
}

}  // namespace vorn::test
