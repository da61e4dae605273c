#pragma once
// Expressions inside logic are not parsed: each statement rebuilds its text from the token
// Literals in one of four fixed ways, which the evaluators (server and browser) expect.
#include <string>

#include "dsl/token.h"

namespace vorn::dsl {

enum class TextMode {
  kSpaced,   // " " + each Literal, strings in double quotes, trimmed (ЕСЛИ conditions)
  kJoined,   // Literals back to back, strings in double quotes (ВЫВЕСТИ, ОШИБКА, mapping values)
  kBare,     // Literals back to back, strings without quotes (ЦИКЛ collection, ВЫЗВАТЬ)
  kFormula,  // Literals separated by one blank, none around "."; strings without quotes (ВЫЧИСЛИТЬ)
};

class StatementText {
 public:
  explicit StatementText(TextMode mode) : mode_(mode) {}
  void Add(const Token& token);
  std::string Text() const;

 private:
  TextMode mode_;
  std::string text_;
};

// The line on which a token begins: a string spanning several lines carries the line on
// which it ends.
int StartLine(const Token& token);

}  // namespace vorn::dsl
