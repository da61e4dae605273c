#pragma once
// The parser core: drives the lexer with one token of lookahead, dispatches each top-level
// declaration to its rule (rules.h), collects syntax errors as texts instead of stopping,
// and keeps the stack of layout containers into which form elements are placed.
//
// A parser lives for one parse and writes what the rules read straight into the registry
// it was created over. It never throws and always runs to the end of the input.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dsl/lexer.h"
#include "metadata/registry.h"

namespace vorn::dsl {

class Parser {
 public:
  // Reads two tokens: the first becomes current, the second the lookahead.
  Parser(Lexer lexer, Registry& registry);

  Registry& registry() { return registry_; }

  // --- Tokens ---
  void NextToken();
  const Token& CurToken() const { return curToken_; }
  const Token& PeekToken() const { return peekToken_; }
  bool CurIs(TokenType kind) const { return curToken_.Type == kind; }
  bool PeekIs(TokenType kind) const { return peekToken_.Type == kind; }
  bool AtEnd() const { return curToken_.Type == tok::kEOF; }
  // The current token read as a word: its Literal in upper case (computed once per token).
  // Empty for a string and for a name after "." (Token::AfterDot): a keyword spelled inside
  // quotes or used as a member name never starts a statement, a member or a block end.
  const std::string& CurUpper() const;
  bool CurUpperIs(std::string_view word) const { return CurUpper() == word; }
  // Whether the lookahead stands on the current token's line (and is not EOF).
  bool PeekOnSameLine() const { return peekToken_.Type != tok::kEOF && peekToken_.Line == curToken_.Line; }
  // Number of tokens consumed so far; rules compare it to detect a call that made no progress.
  uint64_t Consumed() const { return consumed_; }

  // --- Errors ---
  // If the lookahead is of `kind`, advances and returns true; otherwise records PeekError.
  bool ExpectPeek(TokenType kind);
  // Records "строка %d: ожидался токен %d, получен %d (%s)" for the lookahead.
  void PeekError(TokenType kind);
  // The same error text for the current token (a rule that advanced onto a wrong token).
  void CurError(TokenType kind);
  // Records a syntax error with its own text (a rule's limit, not a wrong token).
  void AddError(std::string text) { errors_.push_back(std::move(text)); }
  const std::vector<std::string>& Errors() const { return errors_; }
  // Something read as specified that changes what the text means (a block that runs to the
  // end of the input, a value cut short, a dropped declaration): printed at once as a
  // "PARSER WARN" line and kept as "строка %d: %s".
  void Warn(int line, std::string_view message);
  const std::vector<std::string>& Warnings() const { return warnings_; }
  // Claims database table `table` for `owner` (how the declaration is named in messages).
  // Returns the owner that claimed a table of the same name before (SQLite takes names that
  // differ in the case of ASCII letters only for one), or nothing when it was free.
  std::optional<std::string> ClaimTable(const std::string& table, const std::string& owner);

  // --- The top-level loop ---
  void ParseProgram();
  // Skips the current token as one a block does not expect. A declaration keyword standing
  // first on its line there means the block above lacks its end and swallows what follows:
  // said once per top-level declaration in a warning.
  void SkipUnexpected();

  // --- Layout stack ---
  // The stack becomes exactly [list]. The list must outlive its use as target: the rule
  // that sets it clears it (ClearLayoutTarget) before the list goes away.
  void SetLayoutTarget(std::vector<UIElement>* list);
  void ClearLayoutTarget();
  // Appends a copy to the innermost open container; without a target, does nothing.
  void AddUIElement(const UIElement& element);
  // Appends a copy and makes its Elements the innermost open container.
  void PushUIContainer(const UIElement& element);
  // Closes the innermost container; the bottom entry is never popped.
  void PopUIContainer();

 private:
  std::vector<UIElement>* layoutTop();
  void recordError(const Token& token, TokenType expected);
  // The lexer's next token as the lookahead after `before`; forwards the lexer's warnings.
  Token readAfter(const Token& before);

  Lexer lexer_;
  Registry& registry_;
  Token curToken_;
  Token peekToken_;
  uint64_t consumed_ = 0;
  int prevLine_ = 0;         // line of the last token before the current one, indentation aside
  int declarationLine_ = 0;  // line of the top-level declaration being read (0: none)
  bool swallowWarned_ = false;
  mutable std::string curUpper_;
  mutable bool curUpperValid_ = false;
  std::vector<std::string> errors_;
  std::vector<std::string> warnings_;
  std::unordered_map<std::string, std::string> tables_;  // folded table name -> its owner
  // The layout target and, for every open container, the path of indices from the target
  // list down to it. Indices stay valid while elements are appended; references would not.
  std::vector<UIElement>* layoutRoot_ = nullptr;
  std::vector<std::vector<size_t>> layoutStack_;
};

}  // namespace vorn::dsl
