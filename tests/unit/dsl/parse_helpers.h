#pragma once
// Parsing configuration text into a fresh registry, with the console output captured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dsl/dsl_parser_wrapper.h"
#include "metadata/registry.h"

namespace vorn::dsl::test {

struct Parsed {
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::string out;  // console output of the parse
};

inline Parsed ParseInto(Registry& registry, const std::string& text) {
  DslParserWrapper parser(registry);
  testing::internal::CaptureStdout();
  auto status = parser.Parse(text);
  Parsed parsed{parser.Errors(), parser.Warnings(), testing::internal::GetCapturedStdout()};
  EXPECT_TRUE(status.has_value());
  return parsed;
}

inline int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace vorn::dsl::test
