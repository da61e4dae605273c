#include "engine/posting.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/log.h"
#include "core/unicode.h"
#include "engine/balance_control.h"
#include "engine/expression.h"
#include "metadata/registry.h"
#include "storage/storage.h"

namespace vorn {
namespace {

void Print(const std::string& message) { LogPlain("Engine", message); }

// The real at the start of the text (after blanks), 0 when the text does not start with one.
double LeadingReal(const std::string& text) {
  size_t i = text.find_first_not_of(" \t\n\r");
  if (i == std::string::npos) return 0;
  bool negative = text[i] == '-';
  if (text[i] == '-' || text[i] == '+') ++i;
  if (i >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) return 0;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
  if (ec != std::errc()) return 0;
  return negative ? -value : value;
}

bool MissingId(const Value& id) {
  return id.IsNull() || (id.IsText() && (id.AsText().empty() || id.AsText() == "0"));
}

// The kind of a posting rule's movement and, for an accounting entry, the accounts written in
// its type text («Дебет 41 Кредит 60»).
int MovementKind(MovementMetadata& rule) {
  std::string type = ToUpper(rule.Type);
  int kind = type == "РАСХОД" ? -1 : 1;
  bool entry = type == "ПРОВОДКА" || type.find("ДЕБЕТ") != std::string::npos ||
               type.find("КРЕДИТ") != std::string::npos || !rule.DebitAccount.empty() || !rule.CreditAccount.empty();
  if (!entry) return kind;
  std::istringstream words(rule.Type);
  std::vector<std::string> list{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
  for (size_t w = 0; w + 1 < list.size(); ++w) {
    std::string word = ToUpper(list[w]);
    if (word == "ДЕБЕТ") rule.DebitAccount = list[w + 1];
    if (word == "КРЕДИТ") rule.CreditAccount = list[w + 1];
  }
  return 0;
}

// The table part a rule posts: its own, or the one named by a mapping «Part.Column».
void FindTablePart(MovementMetadata& rule, const ObjectMetadata& object) {
  if (!rule.TablePart.empty() || !rule.Mappings) return;
  for (const auto& [key, source] : *rule.Mappings) {
    size_t dot = source.find('.');
    if (dot == std::string::npos || source.find('.', dot + 1) != std::string::npos) continue;
    if (object.FindTablePart(source.substr(0, dot))) {
      rule.TablePart = source.substr(0, dot);
      return;
    }
  }
}

// The values of a rule's mappings that no table-part row changes (a source without a dot):
// resolved once for all of a document's rows, since a reference costs a look-up of the
// referenced record.
Record HeaderValues(const MovementMetadata& rule, const std::string& document, const Record& data) {
  Record values;
  if (rule.Mappings)
    for (const auto& [key, source] : *rule.Mappings)
      if (source.find('.') == std::string::npos) values[key] = ResolveMappingValue(source, document, data, nullptr);
  return values;
}

// The values of a rule's mappings for one movement (`row` null for a header movement),
// resolved once for both the balance check and the movement itself.
Record MappedValues(const MovementMetadata& rule, const std::string& document, const Record& data, const Record* row,
                    const Record& header) {
  Record values;
  if (rule.Mappings)
    for (const auto& [key, source] : *rule.Mappings) {
      auto known = header.find(key);
      values[key] = known != header.end() ? known->second : ResolveMappingValue(source, document, data, row);
    }
  return values;
}

std::string KeysText(const Record& data) {
  ValueList keys;
  for (const auto& [key, value] : data) keys.emplace_back(key);
  return ToText(Value(std::move(keys)));
}

Status PostRule(size_t i, MovementMetadata rule, const Record& data, const ObjectMetadata& object) {
  const Value& id = Get(data, "id");
  FindTablePart(rule, object);
  Print(fmt::format("[{}] Обработка движения: Журнал={}, ТЧ={}, Тип={}", i, rule.JournalName, rule.TablePart, rule.Type));
  auto journal = GlobalRegistry().Find(rule.JournalName);
  if (!journal) Print(fmt::format("[{}] КРИТИЧЕСКАЯ ОШИБКА: Журнал {} не найден в реестре!", i, rule.JournalName));
  int kind = MovementKind(rule);
  Print(fmt::format("[{}] Распознан тип движения: {} (1: Приход, -1: Расход, 0: Проводка). ДТ: '{}', КТ: '{}'", i, kind,
                    rule.DebitAccount, rule.CreditAccount));
  bool controlled = kind == -1 && journal && journal->ForbiddenNegative;

  if (rule.TablePart.empty()) {
    const Record mapped = MappedValues(rule, object.Name, data, nullptr, {});
    if (controlled) {
      if (auto checked = checkBalance(object.Name, data, nullptr, rule, &mapped); !checked) return checked;
    }
    return SaveMovement(id, object.Name, kind, data, nullptr, rule, &mapped);
  }

  auto part = data.find(rule.TablePart);
  if (part != data.end()) {
    Print(fmt::format("[{}] ТАБЛИЧНАЯ ЧАСТЬ {} найдена (Тип: {})", i, rule.TablePart, typeName(part->second)));
  } else {
    Print(fmt::format("[{}] ТАБЛИЧНАЯ ЧАСТЬ {} НЕ НАЙДЕНА В ДАННЫХ ДОКУМЕНТА! Доступные ключи: {}", i, rule.TablePart,
                      KeysText(data)));
  }
  ValueList rows = part == data.end() ? ValueList{} : recordRows(part->second);
  if (part != data.end() && part->second.IsList() && !part->second.AsList().of_records)
    Print(fmt::format("[{}] ТЧ {}: из списка значений взяты строки-записи: {} из {}", i, rule.TablePart, rows.size(),
                      part->second.AsList().size()));
  if (rows.empty()) {
    Print(fmt::format("[{}] ВНИМАНИЕ: Табличная часть '{}' пуста. Движения созданы не будут!", i, rule.TablePart));
    return Ok();
  }
  Print(fmt::format("[{}] Цикл по строкам ТЧ {} (Кол-во строк: {})", i, rule.TablePart, rows.size()));
  const Record header = HeaderValues(rule, object.Name, data);
  for (size_t j = 0; j < rows.size(); ++j) {
    const Record& row = rows[j].AsRecord();
    Print(fmt::format("[{}][{}] Данные строки: {}", i, j, ToText(rows[j])));
    const Record mapped = MappedValues(rule, object.Name, data, &row, header);
    if (controlled) {
      if (auto checked = checkBalance(object.Name, data, &row, rule, &mapped); !checked) {
        Print(fmt::format("[{}][{}] Отказ в проведении: Нехватка остатка", i, j));
        return checked;
      }
    }
    if (auto saved = SaveMovement(id, object.Name, kind, data, &row, rule, &mapped); !saved) {
      Print(fmt::format("[{}][{}] Ошибка сохранения движения: {}", i, j, saved.error().message));
      return saved;
    }
  }
  return Ok();
}

}  // namespace

Status ExecutePosting(const Record& data, const ObjectMetadata& object) {
  const Value& id = Get(data, "id");
  if (MissingId(id)) return Fail("попытка проведения документа без ID");
  Print(fmt::format("Проведение документа: {} (id: {})", object.Name, ToText(id)));
  return storage::WithTransaction([&]() -> Status {
    if (auto removed = ExecuteUnposting(data, object); !removed) return removed;
    Print(fmt::format("В документе {} найдено движений: {}", object.Name, object.Movements.size()));
    for (size_t i = 0; i < object.Movements.size(); ++i) {
      if (auto posted = PostRule(i, object.Movements[i], data, object); !posted) return posted;
    }
    return Ok();
  });
}

Status ExecuteUnposting(const Record& data, const ObjectMetadata& object) {
  const Value& id = Get(data, "id");
  if (id.IsNull()) return Ok();
  if (auto removed = storage::DeleteMovements(object.Name, id); !removed) return removed;
  Print(fmt::format("Отмена проведения (распроведение): {} (id: {})", object.Name, ToText(id)));
  return Ok();
}

Status checkBalance(const std::string& document, const Record& data, const Record* row, const MovementMetadata& rule,
                    const Record* mapped) {
  auto journal = GlobalRegistry().Find(rule.JournalName);
  auto resolve = [&](const std::string& key, const std::string& source) {
    if (mapped)
      if (auto it = mapped->find(key); it != mapped->end()) return it->second;
    return ResolveMappingValue(source, document, data, row);
  };
  // The dimensions the rule maps, as the movement will write them: an empty one is checked
  // as empty (not as "any"), so an outflow draws only on the rows it will offset.
  Record dimensions;
  std::vector<std::string> empty;
  const std::string resource = journal ? ControlledResource(*journal) : "Количество";
  if (journal) {
    if (rule.Mappings) {
      for (const auto& [key, source] : *rule.Mappings) {
        const FieldMetadata* field = journal->FindField(key);
        if (!field || !field->IsDimension) continue;
        Value value = resolve(key, source);
        if (value.IsNull() || (value.IsText() ? value.AsText().empty() : ToText(value).empty())) empty.push_back(key);
        dimensions[key] = std::move(value);
      }
    }
  }
  std::string source;
  if (rule.Mappings) {
    if (auto it = rule.Mappings->find(resource); it != rule.Mappings->end()) source = it->second;
  }
  double required = AtStoredPrecision(LeadingReal(ToText(resolve(resource, source))));
  double balance = AtStoredPrecision(storage::GetMovementBalance(rule.JournalName, resource, dimensions));
  std::string item;
  if (balance < required) {
    if (auto it = dimensions.find("Номенклатура"); it != dimensions.end()) item = " '" + ToText(it->second) + "'";
    else if (auto it = dimensions.find("Товар"); it != dimensions.end()) item = " '" + ToText(it->second) + "'";
  }
  Print(fmt::format("Проверка остатков '{}' (Ресурс: {}). Требуется: {}, Имеется: {}. Измерения: {}", rule.JournalName,
                    resource, FormatReal(required), FormatReal(balance), ToText(Value(std::move(dimensions)))));
  if (balance >= required) return Ok();
  std::string message = fmt::format("Недостаточно остатка{} на складе: имеется {}, требуется {}, не хватает {}", item,
                                    FormatReal(balance), FormatReal(required),
                                    FormatReal(AtStoredPrecision(required - balance)));
  if (!empty.empty()) message += " (не заполнено: " + fmt::format("{}", fmt::join(empty, ", ")) + ")";
  return Fail(message);
}

Status SaveMovement(const Value& document_id, const std::string& document, int kind, const Record& data,
                    const Record* row, const MovementMetadata& movement, const Record* mapped) {
  Record record;
  record["_type"] = Value(int64_t{kind});
  record["parent_id"] = document_id;
  record["parent_type"] = Value(document);
  const Value& date = Get(data, "Дата");
  if (!date.IsNull()) record["Дата"] = date;
  const Value& number = Get(data, "Номер").IsNull() ? Get(data, "id") : Get(data, "Номер");
  std::string date_text = date.IsNull() ? "" : ToText(date).substr(0, 16);
  record["Документ"] = Value(fmt::format("{} № {} от {}", document, ToText(number), date_text));
  if (movement.Type == "ПРОВОДКА" || !movement.DebitAccount.empty() || !movement.CreditAccount.empty()) {
    record["debit_acc"] = Value(movement.DebitAccount);
    record["credit_acc"] = Value(movement.CreditAccount);
  }
  if (movement.Mappings) {
    for (const auto& [key, source] : *movement.Mappings) {
      // A mapped column replaces the fixed value of the same column, whatever the letter
      // case it is written in (DEBIT_ACC is debit_acc to the database).
      std::erase_if(record, [&](const auto& entry) { return entry.first != key && EqualFold(entry.first, key); });
      auto given = mapped ? mapped->find(key) : Record::const_iterator{};
      record[key] = mapped && given != mapped->end() ? given->second : ResolveMappingValue(source, document, data, row);
    }
  }
  Value shown(std::move(record));
  Print(fmt::format("-> Сохранение движения в {}. Данные для записи: {}", movement.JournalName, ToText(shown)));
  return storage::WriteMovement(movement.JournalName, std::move(shown.AsRecord()));
}

}  // namespace vorn
