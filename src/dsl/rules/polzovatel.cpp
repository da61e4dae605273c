// ПОЛЬЗОВАТЕЛЬ login { РОЛЬ role | ПАРОЛЬ text | ПОЛНОЕ_ИМЯ text | ЭЛЕКТРОННАЯ_ПОЧТА text |
// ТЕЛЕФОН text } КОНЕЦ_ПОЛЬЗОВАТЕЛЯ. The password is never printed.
#include <fmt/format.h>

#include "core/unicode.h"
#include "dsl/rules/rules.h"

namespace vorn::dsl {
namespace {

// The user attribute a keyword sets, or null.
std::string* attribute(UserMetadata& user, TokenType kind) {
  switch (kind) {
    case tok::kParol: return &user.Password;
    case tok::kPolnoeImya: return &user.FullName;
    case tok::kElektronnayaPochta: return &user.Email;
    case tok::kTelefon: return &user.Phone;
    default: return nullptr;
  }
}

// An unquoted value is one token: «ПАРОЛЬ Vorn-Admin-2025» gives the password «Vorn». When
// more of the line follows, the value was cut: said in a warning that never shows it.
void warnIfCut(Parser& p, const Token& keyword, const Token& value, const std::string& login) {
  if (value.Type == tok::kString || value.Line != keyword.Line) return;
  const Token& next = p.CurToken();
  if (next.Type == tok::kEOF || next.Line != value.Line) return;
  p.Warn(keyword.Line, fmt::format("значение {} пользователя '{}' без кавычек прочитано только до первого знака, "
                                   "не входящего в слово; заключите его в кавычки",
                                   keyword.Literal, login));
}

}  // namespace

void ParsePolzovatel(Parser& p) {
  const int line = p.CurToken().Line;
  p.NextToken();
  UserMetadata user;
  user.Login = TrimSpace(parseName(p));
  while (!p.CurIs(tok::kKonecPolzovatelya) && !p.AtEnd()) {
    if (p.CurIs(tok::kRol)) {
      p.NextToken();
      user.Role = parseName(p);
    } else if (std::string* target = attribute(user, p.CurToken().Type)) {
      const Token keyword = p.CurToken();
      p.NextToken();
      const Token value = p.CurToken();
      *target = TrimChars(parseName(p), '"');
      warnIfCut(p, keyword, value, user.Login);
    } else {
      p.SkipUnexpected();
    }
  }
  WarnIfUnclosed(p, line, "ПОЛЬЗОВАТЕЛЬ " + user.Login, "КОНЕЦ_ПОЛЬЗОВАТЕЛЯ");
  if (p.CurIs(tok::kKonecPolzovatelya)) p.NextToken();
  LogParserOk(fmt::format("Успешно зарегистрирован пользователь '{}'", user.Login));
  p.registry().AddUser(user);
}

}  // namespace vorn::dsl
