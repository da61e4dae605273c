// Print templates: any text is taken as a configuration holding a template declaration and
// as a template body; the body is translated into the page-template language, parsed with
// the print functions and rendered with a document, as the print page does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_data.h"
#include "templating/template.h"
#include "web/print/print_functions.h"
#include "web/print/print_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  (void)vorn::web::extractTemplateFromDSL(text, "Счет");
  std::string translated = vorn::web::transpileDSLTemplate(text);
  auto parsed = vorn::ParseTemplates({{"print", translated}}, vorn::web::PrintFunctions());
  if (!parsed) return 0;
  (void)vorn::Render(*parsed, "print", vorn::fuzz::SampleData());
  return 0;
}
