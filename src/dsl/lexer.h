#pragma once
// The lexer of the configuration language: UTF-8 text in, tokens out. Line- and
// indentation-oriented: indentation changes become INDENT/DEDENT, line ends produce no
// token (every token carries its line instead), "#" starts a comment to the end of the
// line. It never fails: every problem becomes an ILLEGAL token for the parser to skip.
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dsl/token.h"

namespace vorn::dsl {

// Upper-cases `word` into `out` by the simple per-character Unicode mapping, as keywords are
// matched.
void UpperCase(std::string_view word, std::string& out);

// Something in the text that the lexer reads as specified but that changes what the text
// means without the author noticing (an unterminated string, a NUL byte, UTF-16).
struct LexerWarning {
  int line = 1;
  std::string message;
};

class Lexer {
 public:
  explicit Lexer(std::string input);

  // The next token; after the end of the input, EOF on every call.
  Token NextToken();
  // The warnings found since the last call, in the order found.
  std::vector<LexerWarning> TakeWarnings() { return std::exchange(warnings_, {}); }
  bool HasWarnings() const { return !warnings_.empty(); }

 private:
  void checkEncoding();
  void readChar();
  char32_t peekChar() const;
  void handleIndentation();
  void skipBlanks();
  void skipComment();
  Token readIdentifier();
  Token readNumber();
  Token readString();
  Token readOperator();
  Token make(TokenType type, std::string literal) const;

  std::string input_;
  size_t position_ = 0;      // byte offset of the current character
  size_t readPosition_ = 0;  // byte offset of the next character
  char32_t ch_ = 0;          // current character, 0 at the end of the input
  int line_ = 1;
  std::vector<int> indentStack_{0};
  std::deque<Token> pendingTokens_;
  bool atLineStart_ = true;
  std::string upper_;  // scratch buffer for keyword lookup
  std::vector<LexerWarning> warnings_;
};

}  // namespace vorn::dsl
