#pragma once
// The corpus of the escaping comparison (reference_outputs.json, written by
// tests/tools/template-reference): reading its cases and rendering them with our engine.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/utf8_path.h"
#include "templating/template.h"

namespace vorn::test {

struct ReferenceCase {
  std::string name;      // "<context>/<n>"
  std::string context;   // the name of the place of the page
  std::string source;    // the template
  Value data;
  std::string want;      // the reference engine's output
  bool fails = false;    // the reference engine refused the template
  std::string differs;   // why our output is meant to differ, when it is
};

struct Rendered {
  std::string output;
  std::string error;  // empty when the render succeeded
};

// The data of a case: JSON has one kind of number, the reference's data had integers and
// reals; the corpus's reals are never whole numbers of moderate size.
inline Value ReferenceCaseData(const Value& json) {
  Record data;
  for (const auto& [key, value] : json.AsRecord()) {
    bool whole = value.IsReal() && std::fabs(value.AsReal()) < 1e15 && value.AsReal() == std::trunc(value.AsReal());
    data[key] = whole ? Value(static_cast<int64_t>(value.AsReal())) : value;
  }
  return Value(std::move(data));
}

inline Result<std::vector<ReferenceCase>> LoadReferenceCases(const std::string& path) {
  std::ifstream file(PathFromUtf8(path));
  std::stringstream text;
  text << file.rdbuf();
  auto json = ParseJson(text.str());
  if (!json) return Fail(json.error());
  if (!json->IsList()) return Fail(path + ": not a list of cases");
  std::vector<ReferenceCase> cases;
  for (const Value& c : json->AsList()) {
    const Record& entry = c.AsRecord();
    ReferenceCase rc;
    rc.name = Get(entry, "name").AsText();
    rc.context = rc.name.substr(0, rc.name.find('/'));
    rc.source = Get(entry, "template").AsText();
    rc.data = ReferenceCaseData(Get(entry, "data"));
    rc.want = Get(entry, "want").AsText();
    rc.fails = Get(entry, "fails").IsBool() && Get(entry, "fails").AsBool();
    if (Get(entry, "differs").IsText()) rc.differs = Get(entry, "differs").AsText();
    cases.push_back(std::move(rc));
  }
  return cases;
}

inline Rendered RenderReferenceCase(const ReferenceCase& c) {
  auto set = ParseTemplates({{"t", c.source}}, PageFunctions());
  if (!set) return {"", set.error().message};
  auto out = Render(*set, c.data);
  if (!out) return {"", out.error().message};
  return {*out, ""};
}

}  // namespace vorn::test
