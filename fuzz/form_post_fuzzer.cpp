// The form page's POST as the browser sends it, against the default configuration and a
// real database: the first byte picks the catalogue or document, the rest is the body
// (decoded as JSON by the form page, and as a url-encoded form by the session gate).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <httplib.h>

#include "app/startup.h"
#include "engine/engine.h"
#include "metadata/registry.h"
#include "storage/storage.h"
#include "web/pages/page_handlers.h"

namespace {

std::vector<vorn::ObjectMetadata>* objects = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace vorn;
  // The server's console lines would drown the fuzzer's own.
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/vorn-fuzz-XXXXXX";
  char* dir = mkdtemp(pattern.data());
  if (!dir) std::abort();
  app::RegisterComponents(GlobalRegistry());
  GlobalRegistry().RegisterStorage(std::make_shared<storage::SqliteStorage>());
  app::PrepareEnvironment(dir);
  if (!app::OpenDatabase(dir)) std::abort();
  static Engine engine = NewEngine(GlobalRegistry());
  if (!app::LoadConfiguration(engine, dir)) std::abort();
  objects = new std::vector<ObjectMetadata>;
  for (const char* type : {object_type::kCollection, object_type::kDocument})
    for (auto& object : GlobalRegistry().GetAllByType(type)) objects->push_back(object);
  if (objects->empty()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  httplib::Request http;
  http.method = "POST";
  http.body.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  httplib::Params form;
  httplib::detail::parse_query_text(http.body, form);
  httplib::Response response;
  const auto& object = (*objects)[data[0] % objects->size()];
  vorn::web::handleFormPost(vorn::web::WebRequest{http, "admin"}, response, object, data[0] & 0x80 ? "1" : "");
  return 0;
}
