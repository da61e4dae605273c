#pragma once
// Small helpers for the template tests: render one template text and get the output or
// the error message.
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "templating/template.h"

namespace vorn::test {

// Output of rendering `text` (a template named "t") with `data`, or "ERROR: " + message.
inline std::string RenderText(const std::string& text, const Value& data = Value(),
                              const TemplateFunctions& functions = PageFunctions()) {
  auto set = ParseTemplates({{"t", text}}, functions);
  if (!set) return "ERROR: " + set.error().message;
  auto out = Render(*set, data);
  if (!out) return "ERROR: " + out.error().message;
  return *out;
}

// One template text and the output (or "ERROR: " + message) it must give.
struct RenderCase {
  const char* text;
  const char* want;
};

inline void ExpectRenders(std::initializer_list<RenderCase> cases, const Value& data = Value()) {
  for (const auto& c : cases) EXPECT_EQ(RenderText(c.text, data), c.want) << c.text;
}

}  // namespace vorn::test
