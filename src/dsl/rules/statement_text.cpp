/*
 * Rebuilds statement text from token Literals: Add appends by the mode fixed at construction, and
 * Text returns the text, trimmed only in kSpaced mode to drop that mode's leading blank.
 */
#include "dsl/rules/statement_text.h"

#include <algorithm>

#include "core/unicode.h"

namespace vorn::dsl {

void StatementText::Add(const Token& token) {
  const bool is_string = token.Type == tok::kString;
  switch (mode_) {
    case TextMode::kSpaced:
      text_ += ' ';
      text_ += is_string ? '"' + token.Literal + '"' : token.Literal;
      break;
    case TextMode::kJoined: text_ += is_string ? '"' + token.Literal + '"' : token.Literal; break;
    case TextMode::kBare: text_ += token.Literal; break;
    case TextMode::kFormula:
      // Tokens a . b + 1 give "a.b + 1".
      if (!text_.empty() && token.Type != tok::kDot && text_.back() != '.') text_ += ' ';
      text_ += token.Literal;
      break;
  }
}

std::string StatementText::Text() const { return mode_ == TextMode::kSpaced ? TrimSpace(text_) : text_; }

int StartLine(const Token& token) {
  if (token.Type != tok::kString) return token.Line;
  return token.Line - static_cast<int>(std::count(token.Literal.begin(), token.Literal.end(), '\n'));
}

}  // namespace vorn::dsl
