#pragma once
// The built-in default configuration in the current folder, as a fresh installation has it:
// written to dsl_scripts/main.vorn, parsed into the global registry, with the tables of its
// objects in vorn.db.
#include <filesystem>
#include <string>

#include "app/startup.h"
#include "core/embedded.h"
#include "dsl/dsl_parser_wrapper.h"
#include "metadata/registry.h"
#include "storage/storage.h"
#include "support/temp_dir.h"

namespace vorn::bench {

inline Status OpenDefaultConfiguration() {
  std::filesystem::create_directories("dsl_scripts");
  std::string config(FindEmbedded(default_config::Files(), "main.vorn").value_or(""));
  test::WriteFile("dsl_scripts/main.vorn", config);
  app::RegisterComponents(GlobalRegistry());
  dsl::DslParserWrapper parser(GlobalRegistry());
  (void)parser.Parse(config);
  if (auto connected = storage::Connect("vorn.db"); !connected) return connected;
  return storage::SyncSchema(GlobalRegistry().GetAll());
}

}  // namespace vorn::bench
