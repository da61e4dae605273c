// The configuration language: any text goes through the lexer and the parser into a
// registry of its own; syntax errors are collected, never thrown.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dsl/dsl_parser_wrapper.h"
#include "metadata/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vorn::Registry registry;
  vorn::dsl::DslParserWrapper parser(registry);
  (void)parser.Parse(std::string(reinterpret_cast<const char*>(data), size));
  (void)parser.Errors();
  (void)registry.GetAll();
  return 0;
}
