#pragma once
// The configuration parser as the registry sees it: each Parse reads one configuration text
// into the registry the wrapper was created over and keeps that parse's syntax errors.
#include <memory>
#include <string>
#include <vector>

#include "metadata/registry.h"

namespace vorn::dsl {

class DslParserWrapper : public DslParser {
 public:
  explicit DslParserWrapper(Registry& registry) : registry_(registry) {}

  // Never fails: syntax problems are reported only through Errors.
  Status Parse(const std::string& text) override;
  std::vector<std::string> Errors() const override { return lastErrors_; }
  std::vector<std::string> Warnings() const override { return lastWarnings_; }

 private:
  Registry& registry_;
  std::vector<std::string> lastErrors_;
  std::vector<std::string> lastWarnings_;
};

// Program initialisation: registers a parser over `registry` into `registry`.
void RegisterDslParser(Registry& registry);

}  // namespace vorn::dsl
