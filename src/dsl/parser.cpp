/*
 * Reads configuration text into the registry with two tokens of lookahead. ParseProgram dispatches
 * each top-level token through the rule table's declaration map to a rule that consumes its
 * declaration through NextToken and the Expect/Error helpers; anything else is skipped with a
 * warning. Errors and warnings collect as "строка N: ..." texts, with the lexer's warnings
 * forwarded as they appear. Rules that build page layouts first set a target list with
 * SetLayoutTarget, then nest elements with Push/PopUIContainer, and end with ClearLayoutTarget.
 */
#include "dsl/parser.h"

#include <fmt/format.h>

#include "core/log.h"
#include "dsl/rule_table.h"
#include "metadata/tables.h"

namespace vorn::dsl {

// Fills both current and peek tokens before any rule runs; the default Token passed first is not a
// dot, so the first token is never rewritten.
Parser::Parser(Lexer lexer, Registry& registry) : lexer_(std::move(lexer)), registry_(registry) {
  curToken_ = readAfter(Token{});
  peekToken_ = readAfter(curToken_);
}

// Lexer warnings are moved into the parser's warnings on every read, so they appear in input order
// relative to parser warnings.
Token Parser::readAfter(const Token& before) {
  Token token = lexer_.NextToken();
  if (lexer_.HasWarnings())
    for (auto& warning : lexer_.TakeWarnings()) Warn(warning.line, warning.message);
  // A word directly after a dot on the same line is a member name even when it spells a keyword:
  // in "X.ПОЛЕ" the second word becomes IDENT with AfterDot set.
  if (before.Type == tok::kDot && token.Line == before.Line && (IsKeywordKind(token.Type) || token.Type == tok::kIdent)) {
    token.Type = tok::kIdent;
    token.AfterDot = true;
  }
  return token;
}

void Parser::NextToken() {
  // INDENT and DEDENT tokens do not update prevLine_, so it holds the line of the last real token,
  // which SkipUnexpected compares against.
  if (curToken_.Type != tok::kIndent && curToken_.Type != tok::kDedent) prevLine_ = curToken_.Line;
  curToken_ = std::move(peekToken_);
  peekToken_ = readAfter(curToken_);
  curUpperValid_ = false;
  ++consumed_;
}

// The upper-cased form is computed once per token and cached; strings and member names after a dot
// give an empty text, so they never match a keyword spelling.
const std::string& Parser::CurUpper() const {
  if (!curUpperValid_) {
    if (curToken_.Type == tok::kString || curToken_.AfterDot)
      curUpper_.clear();
    else
      UpperCase(curToken_.Literal, curUpper_);
    curUpperValid_ = true;
  }
  return curUpper_;
}

void Parser::Warn(int line, std::string_view message) {
  std::string text = fmt::format("строка {}: {}", line, message);
  LogStamped("PARSER WARN", text);
  warnings_.push_back(std::move(text));
}

// The first owner to claim a table name keeps it; a later claim of a name equal under SqlNameKey
// returns that first owner instead of claiming.
std::optional<std::string> Parser::ClaimTable(const std::string& table, const std::string& owner) {
  auto [at, claimed] = tables_.try_emplace(SqlNameKey(table), owner);
  if (claimed) return std::nullopt;
  return at->second;
}

bool Parser::ExpectPeek(TokenType kind) {
  if (peekToken_.Type == kind) {
    NextToken();
    return true;
  }
  PeekError(kind);
  return false;
}

void Parser::recordError(const Token& token, TokenType expected) {
  errors_.push_back(
      fmt::format("строка {}: ожидался токен {}, получен {} ({})", token.Line, expected, token.Type, token.Literal));
}

void Parser::PeekError(TokenType kind) { recordError(peekToken_, kind); }
void Parser::CurError(TokenType kind) { recordError(curToken_, kind); }

void Parser::ParseProgram() {
  const RuleTable& rules = Rules();
  while (!AtEnd()) {
    const TokenType kind = curToken_.Type;
    if (auto rule = rules.declarations.find(kind); rule != rules.declarations.end()) {
      // The consumed count is compared after the rule, so a rule that returns without reading
      // anything still moves the parser forward.
      const uint64_t before = consumed_;
      declarationLine_ = curToken_.Line;
      swallowWarned_ = false;
      rule->second(*this);
      declarationLine_ = 0;
      if (consumed_ == before) NextToken();  // a rule must consume its keyword; never loop
      continue;
    }
    // Indentation tokens and words starting with КОНЕЦ left over at the top level are skipped
    // without a warning.
    const bool silent = kind == tok::kIndent || kind == tok::kDedent || kind == tok::kKonec ||
                        CurUpper().starts_with("КОНЕЦ");
    if (!silent) {
      const std::string message =
          fmt::format("Пропуск неизвестного токена на верхнем уровне: '{}' (Код: {})", curToken_.Literal, kind);
      LogStamped("PARSER WARN", message);
      warnings_.push_back(fmt::format("строка {}: {}", curToken_.Line, message));
    }
    NextToken();
  }
}

void Parser::SkipUnexpected() {
  const bool declaration = Rules().declarations.contains(curToken_.Type);
  // A declaration keyword that starts a new line inside another declaration is reported once per
  // outer declaration, with the line where that declaration began.
  if (declaration && declarationLine_ > 0 && !swallowWarned_ && curToken_.Line != prevLine_) {
    swallowWarned_ = true;
    Warn(curToken_.Line, fmt::format("объявление {} {} оказалось внутри блока, начатого на строке {}, и пропущено: "
                                     "выше не хватает КОНЕЦ?",
                                     curToken_.Literal, peekToken_.Literal, declarationLine_));
  }
  NextToken();
}

void Parser::SetLayoutTarget(std::vector<UIElement>* list) {
  layoutRoot_ = list;
  layoutStack_.assign(1, {});
}

void Parser::ClearLayoutTarget() {
  layoutRoot_ = nullptr;
  layoutStack_.clear();
}

// The open containers are kept as index paths from the root rather than pointers, because
// push_back into any vector on the path may reallocate it and move the elements.
std::vector<UIElement>* Parser::layoutTop() {
  if (layoutStack_.empty() || layoutRoot_ == nullptr) return nullptr;
  std::vector<UIElement>* list = layoutRoot_;
  for (size_t index : layoutStack_.back()) list = &(*list)[index].Elements;
  return list;
}

void Parser::AddUIElement(const UIElement& element) {
  if (auto* list = layoutTop()) list->push_back(element);
}

// Adds the container to the current list and opens a new path ending at its index, so later
// elements go inside it until PopUIContainer.
void Parser::PushUIContainer(const UIElement& element) {
  auto* list = layoutTop();
  if (list == nullptr) return;
  list->push_back(element);
  std::vector<size_t> path = layoutStack_.back();
  path.push_back(list->size() - 1);
  layoutStack_.push_back(std::move(path));
}

// The root level is never popped, so unbalanced pops leave elements going to the root list.
void Parser::PopUIContainer() {
  if (layoutStack_.size() > 1) layoutStack_.pop_back();
}

}  // namespace vorn::dsl
