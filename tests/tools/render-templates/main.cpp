// Renders the cases of the escaping comparison corpus with our engine and prints, as JSON,
// each case's name, template, output and error: the browser test loads these outputs.
//   render_templates tests/unit/templating/reference_outputs.json
#include <cstdio>

#include "core/json.h"
#include "unit/templating/reference_cases.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s reference_outputs.json\n", argv[0]);
    return 2;
  }
  auto cases = vorn::test::LoadReferenceCases(argv[1]);
  if (!cases) {
    std::fprintf(stderr, "%s\n", cases.error().message.c_str());
    return 1;
  }
  vorn::ValueList out;
  for (const auto& c : *cases) {
    auto rendered = vorn::test::RenderReferenceCase(c);
    out.push_back(vorn::Value(vorn::Record{{"name", vorn::Value(c.name)},
                                           {"template", vorn::Value(c.source)},
                                           {"output", vorn::Value(rendered.output)},
                                           {"error", vorn::Value(rendered.error)}}));
  }
  std::string json = vorn::ToJson(vorn::Value(std::move(out)));
  std::fwrite(json.data(), 1, json.size(), stdout);
  return 0;
}
