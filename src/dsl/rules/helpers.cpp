/*
 * Shared steps of the rules: checking that a name follows a keyword, reading type words into a
 * field, choosing a form element for a field, testing for a block end, and registering a finished
 * declaration while claiming its database tables. The helpers that take a parser leave it on the
 * first token they did not consume.
 */
#include <fmt/format.h>

#include "core/log.h"
#include "core/unicode.h"
#include "dsl/rules/rules.h"
#include "metadata/tables.h"

namespace vorn::dsl {

// Checks the token after the keyword; on failure that token stays current with an error recorded.
bool NameAfterKeyword(Parser& p) {
  p.NextToken();
  if (p.CurIs(tok::kIdent)) return true;
  p.CurError(tok::kIdent);
  return false;
}

// Unlike NameAfterKeyword, this tests the lookahead; on failure it still advances once, so the
// keyword counts as consumed.
bool ExpectName(Parser& p) {
  if (p.ExpectPeek(tok::kIdent)) return true;
  p.NextToken();
  return false;
}

std::string parseName(Parser& p) {
  std::string name = p.CurToken().Literal;
  p.NextToken();
  return name;
}

// Type words: ФАЙЛ or КАРТИНКА (by Literal, any case) -> "ФАЙЛ"; СТРОКА, ЧИСЛО, ДАТА,
// ДАТАВРЕМЯ, БУЛЕВО -> themselves; ВЫБОР [object] -> "ВЫБОР" with RefTo. Any other token
// means "СТРОКА" and stays current.
void parseDataType(Parser& p, FieldMetadata& field) {
  field.RefTo.clear();
  if (p.CurUpperIs("ФАЙЛ") || p.CurUpperIs("КАРТИНКА")) {
    field.Type = data_type::kFile;
    p.NextToken();
    return;
  }
  switch (p.CurToken().Type) {
    case tok::kStroka: field.Type = data_type::kString; break;
    case tok::kChislo: field.Type = data_type::kNumber; break;
    case tok::kData: field.Type = data_type::kDate; break;
    case tok::kDatavremya: field.Type = data_type::kDateTime; break;
    case tok::kBulevo: field.Type = data_type::kBool; break;
    case tok::kVybor:
      field.Type = data_type::kRef;
      // Without a following name RefTo stays empty; ВЫБОР Товары sets RefTo to Товары and consumes
      // both tokens.
      if (p.PeekIs(tok::kIdent)) {
        p.NextToken();
        field.RefTo = p.CurToken().Literal;
      }
      break;
    // Returns without advancing, leaving the unknown token for the caller.
    default: field.Type = data_type::kString; return;
  }
  p.NextToken();
}

std::string FieldElementType(const FieldMetadata& field) {
  if (field.IsTextarea) return "TEXTAREA";
  if (field.Type == data_type::kDate || field.Type == data_type::kDateTime) return "DATE";
  if (field.Type == data_type::kFile) return "UI_FILE";
  if (field.Type == data_type::kRef) return "SELECT";
  if (field.Type == data_type::kBool) return "CHECKBOX";
  return "INPUT";
}

std::string TrimChars(const std::string& text, char c) {
  size_t begin = text.find_first_not_of(c);
  // Empty text, or text made only of c, gives empty; TrimChars("__a_b__", '_') gives "a_b".
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(c) - begin + 1);
}

bool AtBlockEnd(const Parser& p) { return p.CurIs(tok::kKonec) || p.AtEnd(); }
// Compares the upper-cased word, so a КОНЕЦ in quotes or after a dot ends no block.
bool AtWordEnd(const Parser& p) { return p.CurUpperIs("КОНЕЦ") || p.AtEnd(); }

bool AtNameRefused(const Parser& p) { return p.CurIs(tok::kIllegal) || p.AtEnd(); }

void SkipIndent(Parser& p) {
  if (p.CurIs(tok::kIndent)) p.NextToken();
}

void WarnIfUnclosed(Parser& p, int line, std::string_view block, std::string_view end_word) {
  if (p.AtEnd())
    p.Warn(line, fmt::format("{} без {}: весь текст до конца файла прочитан как часть этого блока", block, end_word));
}

void RegisterDeclared(Parser& p, const ObjectMetadata& object, int line) {
  if (auto registered = p.registry().Register(object); !registered) {
    p.Warn(line, registered.error().message + "; это объявление пропущено");
    return;
  }
  // Its own table first, then one per table part (TablesOf).
  const std::vector<std::string> tables = TablesOf(object);
  for (size_t i = 0; i < tables.size(); ++i) {
    // Index 0 is the object's own table and index i belongs to table part i-1, named like
    // Док.Товары.
    const std::string owner = i == 0 ? object.Name : object.Name + "." + object.TableParts[i - 1].Name;
    if (auto earlier = p.ClaimTable(tables[i], owner))
      p.Warn(line, fmt::format("записи {} хранятся в таблице «{}» вместе с записями {}: переименуйте одно из них", owner,
                               tables[i], *earlier));
  }
}

bool IsSystemColumn(const std::string& object_type, const std::string& name) {
  const auto is = [&name](std::string_view column) { return EqualFold(name, column); };
  // Names match case-insensitively; without an object type both id and parent_id count, otherwise
  // id, plus _posted for documents.
  if (object_type.empty()) return is("id") || is("parent_id");
  return is("id") || (object_type == object_type::kDocument && is("_posted"));
}

void LogParserOk(const std::string& message) { LogStamped("PARSER OK", message); }

}  // namespace vorn::dsl
