// ДВИЖЕНИЕ register [ПРИХОД | РАСХОД | ДЕБЕТ account [КРЕДИТ account]] [ПОЛЯ] key = value {, key = value}
// Read both as a document's posting rule and as a statement of configured logic.
#include <optional>

#include "core/value.h"
#include "dsl/rules/rules.h"
#include "dsl/rules/statements.h"

namespace vorn::dsl {
namespace {

// The mappings as the console shows them: "map[key:value ...]" in ascending key order.
std::string mappingsText(const MovementMetadata& movement) {
  Record record;
  if (movement.Mappings)
    for (const auto& [key, value] : *movement.Mappings) record[key] = value;
  return ToText(Value(std::move(record)));
}

// The table part named by the part of `value` before its first ".", if the owner has one.
void detectTablePart(const std::string& value, const ObjectMetadata* owner, MovementMetadata& movement) {
  const auto dot = value.find('.');
  if (owner == nullptr || dot == std::string::npos) return;
  const std::string head = value.substr(0, dot);
  if (owner->FindTablePart(head) != nullptr) movement.TablePart = head;
}

std::optional<MovementMetadata> readMovement(Parser& p, const ObjectMetadata* owner) {
  if (!NameAfterKeyword(p)) return std::nullopt;
  MovementMetadata movement;
  movement.JournalName = p.CurToken().Literal;
  movement.Mappings.emplace();
  p.NextToken();

  const std::string kind = p.CurUpper();
  if (p.CurToken().Type == tok::kIdent && (kind == "ПРИХОД" || kind == "РАСХОД")) {
    movement.Type = kind;
    p.NextToken();
  } else if (p.CurToken().Type == tok::kDebet) {
    movement.Type = "ПРОВОДКА";
    p.NextToken();
    movement.DebitAccount = p.CurToken().Literal;
    p.NextToken();
    if (p.CurToken().Type == tok::kKredit) {
      p.NextToken();
      movement.CreditAccount = p.CurToken().Literal;
      p.NextToken();
    }
  }
  if (p.CurToken().Type == tok::kPole) p.NextToken();

  // Without "=" a key still counts, with an empty value: a rule always has a mapping.
  while (p.CurToken().Type != tok::kIllegal && p.CurToken().Type != tok::kEOF) {
    const std::string key = p.CurToken().Literal;
    p.NextToken();
    std::string value;
    if (p.CurToken().Type == tok::kAssign) {
      const int line = p.CurToken().Line;
      p.NextToken();
      value = TakeRestOfLine(p, line, TextMode::kJoined, [](const Token& t) { return t.Type == tok::kComma; });
      detectTablePart(value, owner, movement);
    }
    (*movement.Mappings)[key] = value;
    if (p.CurToken().Type != tok::kComma) break;
    p.NextToken();
  }
  return movement;
}

}  // namespace

void ParseDvizhenie(Parser& p, ObjectMetadata& document) {
  std::optional<MovementMetadata> movement = readMovement(p, &document);
  if (!movement) return;
  LogParserOk("[" + document.Name + "] Движение по " + movement->JournalName + ": Тип=" + movement->Type +
              ", ТЧ=" + movement->TablePart + ", Маппинги=" + mappingsText(*movement));
  document.Movements.push_back(std::move(*movement));
}

void ParseDvizhenieCommand(Parser& p, std::vector<LogicAction>& out, const LogicScope& scope) {
  std::optional<MovementMetadata> movement = readMovement(p, scope.owner);
  if (!movement) return;
  LogParserOk("Логическое движение по " + movement->JournalName + ": Тип=" + movement->Type +
              ", ТЧ=" + movement->TablePart + ", Маппинги=" + mappingsText(*movement));
  LogicAction action;
  action.Type = "ДВИЖЕНИЕ";
  action.Movement = std::move(*movement);
  out.push_back(std::move(action));
}

}  // namespace vorn::dsl
