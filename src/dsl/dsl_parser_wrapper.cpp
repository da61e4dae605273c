/*
 * Adapts Parser to the registry's DslParser interface: each Parse runs a full parse over registry_
 * and replaces the kept errors and warnings with that parse's.
 */
#include "dsl/dsl_parser_wrapper.h"

#include "dsl/parser.h"

namespace vorn::dsl {

Status DslParserWrapper::Parse(const std::string& text) {
  Parser parser(Lexer(text), registry_);
  parser.ParseProgram();
  lastErrors_ = parser.Errors();
  lastWarnings_ = parser.Warnings();
  return Ok();
}

void RegisterDslParser(Registry& registry) { registry.RegisterParser(std::make_shared<DslParserWrapper>(registry)); }

}  // namespace vorn::dsl
