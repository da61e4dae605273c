#include "web/access.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <string_view>

#include "core/log.h"
#include "core/log_value.h"
#include "core/unicode.h"
#include "metadata/employee_name.h"
#include "metadata/registry.h"
#include "storage/storage.h"
#include "web/config_file.h"

namespace vorn::web {
namespace {

constexpr std::string_view kUserMarker = "ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()";
constexpr std::string_view kOrganisationMarker = "ТЕКУЩАЯ_ОРГАНИЗАЦИЯ()";

void Debug(const std::string& message) { LogPlain("RLS DEBUG", message); }

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Identifier characters: ASCII letters, digits, "_" and every byte of a non-ASCII letter.
bool IsWordByte(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u) || c == '_';
}

// Whether `word` stands at `at` as a whole word.
bool WordAt(std::string_view text, size_t at, std::string_view word) {
  if (text.compare(at, word.size(), word) != 0) return false;
  if (at > 0 && IsWordByte(text[at - 1])) return false;
  size_t end = at + word.size();
  return end >= text.size() || !IsWordByte(text[end]);
}

// The start of the last whole word `word` before `at`, or npos.
size_t LastWordBefore(std::string_view text, std::string_view word, size_t at) {
  size_t p = text.substr(0, at).rfind(word);
  while (p != std::string_view::npos && !WordAt(text, p, word)) p = p == 0 ? std::string_view::npos : text.substr(0, p).rfind(word);
  return p;
}

// Inside "ПОЛЬЗОВАТЕЛЬ" ... "КОНЕЦ_ПОЛЬЗОВАТЕЛЯ", where "РОЛЬ <name>" names a user's role.
bool InsideUserBlock(std::string_view text, size_t at) {
  size_t open = LastWordBefore(text, "ПОЛЬЗОВАТЕЛЬ", at);
  if (open == std::string_view::npos) return false;
  size_t close = LastWordBefore(text, "КОНЕЦ_ПОЛЬЗОВАТЕЛЯ", at);
  return close == std::string_view::npos || close < open;
}

// The body of the role's block: from right after the declaration "РОЛЬ", white space and
// the name, up to the next "КОНЕЦ_РОЛИ". The role lines of user declarations and words
// that merely contain "РОЛЬ" (ПАРОЛЬ) are not declarations.
std::optional<std::string_view> RoleBlock(std::string_view text, const std::string& role) {
  constexpr std::string_view kRole = "РОЛЬ";
  constexpr std::string_view kEnd = "КОНЕЦ_РОЛИ";
  for (size_t at = text.find(kRole); at != std::string_view::npos; at = text.find(kRole, at + 1)) {
    if (!WordAt(text, at, kRole) || InsideUserBlock(text, at)) continue;
    size_t p = at + kRole.size();
    while (p < text.size() && IsAsciiSpace(text[p])) ++p;
    if (!WordAt(text, p, role)) continue;
    size_t body = p + role.size();
    size_t end = text.find(kEnd, body);
    if (end == std::string_view::npos) return std::nullopt;  // no later block can end either
    return text.substr(body, end - body);
  }
  return std::nullopt;
}

// The condition of the first line "ОГРАНИЧЕНИЕ_ДОСТУПА <object> ГДЕ <condition>" of a body.
std::optional<std::string> RestrictionCondition(std::string_view body, const std::string& object) {
  constexpr std::string_view kKeyword = "ОГРАНИЧЕНИЕ_ДОСТУПА";
  constexpr std::string_view kWhere = "ГДЕ";
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('\n', start);
    std::string_view line = body.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? body.size() + 1 : end + 1;

    size_t p = 0;
    while (p < line.size() && IsBlank(line[p])) ++p;
    if (line.compare(p, kKeyword.size(), kKeyword) != 0) continue;
    p += kKeyword.size();
    size_t blanks = p;
    while (p < line.size() && IsBlank(line[p])) ++p;
    if (p == blanks || line.compare(p, object.size(), object) != 0) continue;
    p += object.size();
    blanks = p;
    while (p < line.size() && IsBlank(line[p])) ++p;
    if (p == blanks || line.compare(p, kWhere.size(), kWhere) != 0) continue;
    p += kWhere.size();
    // At least one blank, then at least one more character.
    if (p + 1 >= line.size() || !IsBlank(line[p])) continue;
    return TrimSpace(line.substr(p));
  }
  return std::nullopt;
}

// Replaces "= marker" and "=marker" by `clause`; a blank is kept before the clause when
// the equals sign was written right after the column name.
std::string ReplaceMarker(std::string condition, std::string_view marker, const std::string& clause) {
  std::string out;
  size_t at = 0;
  while (true) {
    size_t eq = condition.find('=', at);
    if (eq == std::string::npos) break;
    size_t m = eq + 1;
    if (m < condition.size() && condition[m] == ' ') ++m;
    if (condition.compare(m, marker.size(), marker) != 0) {
      out.append(condition, at, eq + 1 - at);
      at = eq + 1;
      continue;
    }
    out.append(condition, at, eq - at);
    if (!out.empty() && !IsAsciiSpace(out.back())) out += ' ';
    out += clause;
    at = m + marker.size();
  }
  out.append(condition, at, std::string::npos);
  return out;
}

// The first value of the first row of a look-up on "Сотрудники" by name.
std::optional<Value> EmployeeColumn(const std::string& column, const std::string& name) {
  std::string sql = "SELECT " + storage::QuoteIdentifier(column) + " FROM " +
                    storage::QuoteIdentifier(storage::ResolveTableName("Сотрудники")) + " WHERE " +
                    storage::QuoteIdentifier("Наименование") + " = ? LIMIT 1";
  auto rows = storage::Query(sql, {Value(name)});
  if (!rows || rows->empty()) return std::nullopt;
  return Get(rows->front(), column);
}

// The configuration text that row conditions are read from. An editor that truncates the
// file before writing it leaves it empty or missing for a moment; reading no condition
// then would show every row to a restricted user, so the last text that could be read is
// used instead, and with none a restricted answer is refused.
std::mutex last_good_mu;
std::optional<ConfigText> last_good;

Result<ConfigText> ConditionSource() {
  auto config = ReadConfigText();
  std::lock_guard lock(last_good_mu);
  if (config && config->text->find_first_not_of(" \t\r\n") != std::string::npos) {
    last_good = *config;
    return *config;
  }
  std::string reason = config ? "файл пуст" : config.error().message;
  if (last_good) {
    LogPlain("RLS", "Файл конфигурации недоступен (" + reason + "): условия доступа взяты из последней прочитанной версии");
    return *last_good;
  }
  LogPlain("RLS", "Файл конфигурации недоступен (" + reason + "): доступ к записям закрыт");
  return Fail("Доступ запрещен: условия доступа к записям недоступны (" + reason + ")");
}

// What a role's block declares for an object, as found in one version of the text.
struct DeclaredCondition {
  bool role_found = false;
  std::optional<std::string> condition;  // the restriction line's condition, before markers
};

// The declarations of every role and object asked for, searched once per version of the
// configuration text. They hold no user's data: the markers are resolved per request.
ConfigDerived<DeclaredCondition> declared_conditions;

DeclaredCondition DeclaredFor(const ConfigText& config, const std::string& role, const std::string& object) {
  auto search = [&](std::string_view text) {
    DeclaredCondition declared;
    auto block = RoleBlock(text, role);
    if (!block) return declared;
    declared.role_found = true;
    declared.condition = RestrictionCondition(*block, object);
    return declared;
  };
  // Only registered objects are remembered, so names from outside cannot fill the memory.
  if (!GlobalRegistry().Find(object)) return search(*config.text);
  // A newline separates the two names, as it can stand in neither.
  return declared_conditions.Get(config, role + '\n' + object, search);
}

// The index just past the quoted text that opens at `at` (a quote doubled inside it is
// part of the text).
size_t PastQuoted(std::string_view text, size_t at) {
  const char quote = text[at];
  for (size_t p = at + 1; p < text.size(); ++p) {
    if (text[p] != quote) continue;
    if (p + 1 < text.size() && text[p + 1] == quote) {
      ++p;
      continue;
    }
    return p + 1;
  }
  return text.size();
}

// The fields of `object` that `condition` compares with "=" or IN: a name, bare or in
// double quotes, followed by "=" or the word IN. Texts in single quotes are skipped.
std::vector<std::string> ComparedFields(std::string_view condition, const ObjectMetadata& object) {
  std::vector<std::string> fields;
  size_t p = 0;
  while (p < condition.size()) {
    std::string name;
    if (condition[p] == '\'') {
      p = PastQuoted(condition, p);
      continue;
    }
    if (condition[p] == '"') {
      const size_t end = PastQuoted(condition, p);
      for (size_t i = p + 1; i + 1 < end; ++i) {
        name += condition[i];
        if (condition[i] == '"') ++i;  // a doubled quote stands for one
      }
      p = end;
    } else if (IsWordByte(condition[p])) {
      size_t start = p;
      while (p < condition.size() && IsWordByte(condition[p])) ++p;
      name = condition.substr(start, p - start);
    } else {
      ++p;
      continue;
    }
    size_t next = p;
    while (next < condition.size() && IsAsciiSpace(condition[next])) ++next;
    const bool equals = next < condition.size() && condition[next] == '=';
    const bool in = next + 1 < condition.size() && (condition[next] == 'I' || condition[next] == 'i') &&
                    (condition[next + 1] == 'N' || condition[next + 1] == 'n') &&
                    (next + 2 == condition.size() || !IsWordByte(condition[next + 2]));
    if (!equals && !in) continue;
    for (const auto& field : object.Fields)
      if (EqualFold(field.Name, name) && std::ranges::find(fields, field.Name) == fields.end())
        fields.push_back(field.Name);
  }
  return fields;
}

}  // namespace

std::map<std::string, std::vector<std::string>> RowConditionColumns(const ConfigText& config) {
  std::map<std::string, std::vector<std::string>> columns;
  const std::vector<ObjectMetadata> objects = GlobalRegistry().GetAll();
  for (const auto& [role, declaration] : GlobalRegistry().Roles()) {
    if (role == kAdministratorRole) continue;
    for (const auto& object : objects) {
      const DeclaredCondition declared = DeclaredFor(config, role, object.Name);
      if (!declared.condition) continue;
      std::vector<std::string>& named = columns[object.Name];
      for (auto& field : ComparedFields(*declared.condition, object))
        if (std::ranges::find(named, field) == named.end()) named.push_back(std::move(field));
    }
  }
  return columns;
}

void ForgetRowConditionSource() {
  std::lock_guard lock(last_good_mu);
  last_good.reset();
}

std::string SqlText(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

bool IsAdministrator(const std::string& login) {
  auto [user, found] = GlobalRegistry().GetUser(login);
  return found && user.Role == kAdministratorRole;
}

bool HasAccess(const std::string& login, const std::string& object, const std::string& right) {
  auto [user, found] = GlobalRegistry().GetUser(login);
  if (!found) return false;
  if (user.Role == kAdministratorRole) return true;
  auto role = GlobalRegistry().GetRole(user.Role);
  if (!role) return false;
  auto rights = role->Access.find(object);
  if (rights == role->Access.end()) return false;
  std::string wanted = ToUpper(right);
  for (const auto& held : rights->second)
    if (held == "ПОЛНЫЙ" || held == wanted) return true;
  return false;
}

std::string getRLSFilter(const std::string& login, const std::string& object) {
  auto condition = RowCondition(login, object);
  return condition ? *condition : std::string(kNoRows);
}

Result<std::string> RowCondition(const std::string& login, const std::string& object) {
  Debug("Запрос фильтра для пользователя '" + LogValue(login) + "', объект '" + LogValue(object) + "'");
  auto [user, found] = GlobalRegistry().GetUser(login);
  if (!found || user.Role == kAdministratorRole) {
    Debug("Пользователь '" + LogValue(login) + "' - Администратор или не найден. RLS отключен.");
    return "";
  }

  auto config = ConditionSource();
  if (!config) {
    Debug("Ошибка чтения DSL: " + config.error().message);
    return std::unexpected(config.error());
  }
  const DeclaredCondition declared = DeclaredFor(*config, user.Role, object);
  if (!declared.role_found) {
    Debug("Роль '" + user.Role + "' не найдена в DSL или пуста.");
    return "";
  }
  const std::optional<std::string>& found_condition = declared.condition;
  if (!found_condition) {
    Debug("Для объекта '" + LogValue(object) + "' в роли '" + user.Role + "' нет ОГРАНИЧЕНИЕ_ДОСТУПА.");
    return "";
  }
  std::string condition = *found_condition;
  Debug("Найдено базовое условие: " + condition);

  if (condition.find(kUserMarker) != std::string::npos) {
    std::string name = EmployeeName(user);
    Debug("Резолв ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ(). Ищем сотрудника с именем: '" + name + "'");
    std::string employee_id;
    if (auto id = EmployeeColumn("id", name)) {
      employee_id = ToText(*id);
      Debug("Сотрудник найден! ID в базе: " + employee_id);
    } else {
      Debug("ВНИМАНИЕ: Сотрудник '" + name + "' не найден в БД! Используем логин '" + login + "' как ID.");
      employee_id = login;
    }
    std::string clause = "IN (" + SqlText(employee_id) + ", " + SqlText(name) + ", " + SqlText(login) + ")";
    condition = ReplaceMarker(condition, kUserMarker, clause);
  }

  if (condition.find(kOrganisationMarker) != std::string::npos) {
    std::string name = EmployeeName(user);
    Debug("Резолв ТЕКУЩАЯ_ОРГАНИЗАЦИЯ(). Ищем организацию для сотрудника: '" + name + "'");
    std::string organisation_id = "0";
    auto org = EmployeeColumn("Организация", name);
    // The database hands NULL back as empty text.
    if (org && !org->IsNull() && ToText(*org) != "") {
      organisation_id = ToText(*org);
      Debug("Организация найдена! ID: " + organisation_id);
    } else {
      Debug("ВНИМАНИЕ: Организация для сотрудника '" + name + "' не найдена!");
    }
    std::string organisation_name;
    if (auto record = storage::GetByID("Организации", Value(organisation_id))) {
      const Value& title = Get(*record, "Наименование");
      if (!title.IsNull()) organisation_name = ToText(title);
    }
    std::string clause = "IN (" + SqlText(organisation_id) + ", " + SqlText(organisation_name) + ")";
    condition = ReplaceMarker(condition, kOrganisationMarker, clause);
  }

  Debug("Итоговое условие RLS: " + condition);
  return condition;
}

}  // namespace vorn::web
