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

}  // namespace

void ParsePolzovatel(Parser& p) {
  p.NextToken();
  UserMetadata user;
  user.Login = TrimSpace(parseName(p));
  while (!p.CurIs(tok::kKonecPolzovatelya) && !p.AtEnd()) {
    if (p.CurIs(tok::kRol)) {
      p.NextToken();
      user.Role = parseName(p);
    } else if (std::string* target = attribute(user, p.CurToken().Type)) {
      p.NextToken();
      *target = TrimChars(parseName(p), '"');
    } else {
      p.NextToken();
    }
  }
  if (p.CurIs(tok::kKonecPolzovatelya)) p.NextToken();
  LogParserOk(fmt::format("Успешно зарегистрирован пользователь '{}'", user.Login));
  p.registry().AddUser(user);
}

}  // namespace vorn::dsl
