#include "dsl/parser.h"

#include <fmt/format.h>

#include "core/log.h"
#include "dsl/rule_table.h"

namespace vorn::dsl {

Parser::Parser(Lexer lexer, Registry& registry) : lexer_(std::move(lexer)), registry_(registry) {
  curToken_ = lexer_.NextToken();
  peekToken_ = lexer_.NextToken();
}

void Parser::NextToken() {
  curToken_ = std::move(peekToken_);
  peekToken_ = lexer_.NextToken();
  curUpperValid_ = false;
  ++consumed_;
}

const std::string& Parser::CurUpper() const {
  if (!curUpperValid_) {
    UpperCase(curToken_.Literal, curUpper_);
    curUpperValid_ = true;
  }
  return curUpper_;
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
      const uint64_t before = consumed_;
      rule->second(*this);
      if (consumed_ == before) NextToken();  // a rule must consume its keyword; never loop
      continue;
    }
    const bool silent = kind == tok::kIndent || kind == tok::kDedent || kind == tok::kKonec ||
                        CurUpper().starts_with("КОНЕЦ");
    if (!silent)
      LogStamped("PARSER WARN", fmt::format("Пропуск неизвестного токена на верхнем уровне: '{}' (Код: {})",
                                            curToken_.Literal, kind));
    NextToken();
  }
}

void Parser::SetLayoutTarget(std::vector<UIElement>* list) {
  layoutRoot_ = list;
  layoutStack_.assign(1, {});
}

void Parser::ClearLayoutTarget() {
  layoutRoot_ = nullptr;
  layoutStack_.clear();
}

std::vector<UIElement>* Parser::layoutTop() {
  if (layoutStack_.empty() || layoutRoot_ == nullptr) return nullptr;
  std::vector<UIElement>* list = layoutRoot_;
  for (size_t index : layoutStack_.back()) list = &(*list)[index].Elements;
  return list;
}

void Parser::AddUIElement(const UIElement& element) {
  if (auto* list = layoutTop()) list->push_back(element);
}

void Parser::PushUIContainer(const UIElement& element) {
  auto* list = layoutTop();
  if (list == nullptr) return;
  list->push_back(element);
  std::vector<size_t> path = layoutStack_.back();
  path.push_back(list->size() - 1);
  layoutStack_.push_back(std::move(path));
}

void Parser::PopUIContainer() {
  if (layoutStack_.size() > 1) layoutStack_.pop_back();
}

}  // namespace vorn::dsl
