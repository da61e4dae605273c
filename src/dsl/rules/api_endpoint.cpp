// API_ЭНДПОИНТ path { option }: one endpoint of an API, ending at the next API_ЭНДПОИНТ, at
// КОНЕЦ or at the end. Options: МЕТОД word, ОБЪЕКТ name or text, СХЕМА name, АВТОРИЗАЦИЯ ДА,
// ПАРОЛЬ text, ТЕЛО word (ignored), ПАРАМЕТР (ignored), and ВЫЗВАТЬ lines (one "ON_CALL" rule
// each). The password is kept, never printed.
#include "dsl/rules/nested_rules.h"
#include "dsl/rules/rules.h"
#include "dsl/rules/statements.h"

namespace vorn::dsl {
namespace {

// The current token's Literal, consumed, when it is of one of the given kinds.
bool takeIf(Parser& p, std::initializer_list<TokenType> kinds, std::string& into) {
  for (TokenType kind : kinds) {
    if (p.CurToken().Type == kind) {
      into = p.CurToken().Literal;
      p.NextToken();
      return true;
    }
  }
  return false;
}

void parseOption(Parser& p, ApiEndpointMetadata& endpoint) {
  const std::string word = p.CurToken().Literal;
  p.NextToken();
  if (word == "МЕТОД") {
    takeIf(p, {tok::kIdent}, endpoint.Method);
  } else if (word == "ОБЪЕКТ") {
    // A quoted text allows 'Процедура.Имя', which routes the endpoint to that procedure.
    takeIf(p, {tok::kIdent, tok::kString}, endpoint.Object);
  } else if (word == "СХЕМА") {
    takeIf(p, {tok::kIdent}, endpoint.Schema);
  } else if (word == "АВТОРИЗАЦИЯ") {
    std::string answer;
    if (takeIf(p, {tok::kIdent}, answer)) endpoint.Auth = answer == "ДА" || answer == "да" || answer == "Да";
  } else if (word == "ТЕЛО") {
    p.NextToken();
  }
}

}  // namespace

void ParseApiEndpoint(Parser& p, ObjectMetadata& api) {
  ApiEndpointMetadata endpoint;
  p.NextToken();
  if (p.CurToken().Type == tok::kString || p.CurToken().Type == tok::kIdent) endpoint.Path = p.CurToken().Literal;
  p.NextToken();
  for (TokenType type = p.CurToken().Type; type != tok::kKonec && type != tok::kApiEndpoint && type != tok::kEOF;
       type = p.CurToken().Type) {
    if (type == tok::kVyzvat) {
      LogicRule rule;
      rule.Event = "ON_CALL";
      ParseVyzvat(p, rule.Actions);
      endpoint.Logic.push_back(std::move(rule));
    } else if (type == tok::kParol) {
      p.NextToken();
      takeIf(p, {tok::kString}, endpoint.Password);
    } else if (type == tok::kIdent) {
      parseOption(p, endpoint);
    } else {
      p.SkipUnexpected();
    }
  }
  api.ApiEndpoints.push_back(std::move(endpoint));
}

}  // namespace vorn::dsl
