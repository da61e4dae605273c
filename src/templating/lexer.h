#pragma once
// Splits template text into tokens: text between actions, and the pieces inside
// {{ }} (fields, variables, literals, keywords, punctuation). Trim markers ("{{- ", " -}}")
// are applied here, comments ({{/* */}}) dropped.
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace vorn::tmpl {

enum class Tok {
  Text,
  LeftDelim,
  RightDelim,
  Space,
  Identifier,  // a function name
  Keyword,     // block break continue define else end if range template with
  Field,       // ".Name"
  Variable,    // "$", "$name"
  Dot,
  String,      // already unquoted
  Number,
  Bool,
  Nil,
  Pipe,
  LeftParen,
  RightParen,
  Declare,     // :=
  Assign,      // =
  Comma,
  End,
};

struct Token {
  Tok type;
  std::string text;  // Field: the name without the dot; String: the unquoted value
  int line;
};

// The tokens of `source`, ending with Tok::End; malformed input gives a ParseError.
Result<std::vector<Token>> Lex(std::string_view file, std::string_view source);

// "шаблон <file>, строка <line>: <message>"
Error ParseError(std::string_view file, int line, std::string_view message);

}  // namespace vorn::tmpl
