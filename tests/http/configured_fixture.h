#pragma once
// The in-process server of WebTest with a configuration loaded from text (objects, roles
// with their row-level conditions, users) and a database in the temporary folder.
#include <string>

#include "core/value.h"
#include "http/web_fixture.h"

namespace vorn::test {

class ConfiguredWebTest : public WebTest {
 protected:
  // Writes `config` as dsl_scripts/main.vorn, parses it into the registry, opens
  // data/vorn.db and creates the tables of its objects.
  void Load(const std::string& config);
  void TearDown() override;

  // Saves a record and returns its id.
  int64_t Insert(const std::string& object, const Record& record);
  bool Exists(const std::string& object, int64_t id);
};

}  // namespace vorn::test
