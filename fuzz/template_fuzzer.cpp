// Page templates: any text is parsed with the page functions and, when it parses, rendered
// with data holding texts (markup among them), numbers, a list of records and a nested record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_data.h"
#include "templating/template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto parsed = vorn::ParseTemplates({{"page", text}, {"extra", "{{define \"row\"}}<td>{{.}}</td>{{end}}"}},
                                     vorn::PageFunctions());
  if (!parsed) return 0;
  (void)vorn::Render(*parsed, vorn::fuzz::SampleData());
  return 0;
}
