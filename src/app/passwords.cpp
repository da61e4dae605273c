/*
 * Turns a password read from standard input into a hash for the command line, and logs a warning
 * at start-up for each registered user whose password is stored in clear. WarnAboutPasswords
 * compares those clear passwords with the ones the embedded default configuration declares, and
 * gives a stronger warning on a match. It skips users whose password is empty or already accepted
 * by IsPasswordHash. DefaultPasswords reads the embedded text again on each call.
 */
#include "app/passwords.h"

#include <set>
#include <string>

#include "core/embedded.h"
#include "core/log.h"
#include "core/log_value.h"
#include "engine/password.h"

namespace vorn::app {
namespace {

// The passwords the built-in configuration declares: published with the product, so
// anyone can try them.
std::set<std::string> DefaultPasswords() {
  std::set<std::string> passwords;
  std::string_view text = FindEmbedded(default_config::Files(), "main.vorn").value_or(std::string_view{});
  constexpr std::string_view kKeyword = "ПАРОЛЬ '";
  // Each match takes the text between the keyword's quote and the next quote, so "ПАРОЛЬ 'abc'"
  // gives "abc". A missing embedded file leaves the text empty and the set empty.
  for (size_t at = text.find(kKeyword); at != std::string_view::npos; at = text.find(kKeyword, at + 1)) {
    size_t start = at + kKeyword.size();
    size_t end = text.find('\'', start);
    // A quote that is never closed ends the scan, so later keywords are not read.
    if (end == std::string_view::npos) break;
    passwords.emplace(text.substr(start, end - start));
  }
  return passwords;
}

}  // namespace

int HashPasswordCommand(std::istream& in, std::ostream& out, std::ostream& err) {
  std::string password;
  std::getline(in, password);
  // Removes a trailing carriage return so that input ending in CRLF hashes the same as input
  // ending in LF.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (password.empty()) {
    err << "Пустой пароль: введите пароль одной строкой на стандартный ввод" << std::endl;
    return 1;
  }
  std::string hash = HashPassword(password);
  // An empty hash is how HashPassword signals failure here; the command exits with 1.
  if (hash.empty()) {
    err << "Не удалось получить случайную соль для хеша пароля" << std::endl;
    return 1;
  }
  out << hash << std::endl;
  return 0;
}

void WarnAboutPasswords(const Registry& registry) {
  const std::set<std::string> defaults = DefaultPasswords();
  for (const auto& [login, user] : registry.Users()) {
    if (user.Password.empty() || IsPasswordHash(user.Password)) continue;
    std::string shown = LogValue(login);
    if (defaults.contains(user.Password))
      LogPlain("AUTH", "ВНИМАНИЕ: у пользователя '" + shown +
                           "' пароль из поставки по умолчанию: смените его и храните как хеш (vorn --hash-password)");
    else
      LogPlain("AUTH", "ВНИМАНИЕ: пароль пользователя '" + shown +
                           "' хранится открытым текстом: замените его хешем (vorn --hash-password)");
  }
}

}  // namespace vorn::app
