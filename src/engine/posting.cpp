#include "engine/posting.h"

#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <unordered_map>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/log.h"
#include "core/unicode.h"
#include "engine/balance_control.h"
#include "engine/expression.h"
#include "engine/mapping_source.h"
#include "metadata/registry.h"
#include "storage/balances.h"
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

// Where a movement column's value comes from: a fixed value of every movement, or the
// mapping of that index.
enum Fixed : int { kType = -1, kParentId = -2, kParentType = -3, kDate = -4, kDocumentText = -5, kDebit = -6, kCredit = -7 };

// The columns a rule's movements write, in the order of their names, and their INSERT.
struct MovementLayout {
  std::vector<int> slots;  // a Fixed value or a mapping's index, per column
  std::vector<std::string> columns;
  storage::MovementInsert insert;
};

// A document's posting rule worked out once: its table part and accounts, its journal, its
// mappings read, the dimensions its balance check looks at, and the columns it writes.
struct RulePlan {
  MovementMetadata rule;
  int kind = 1;
  std::shared_ptr<const ObjectMetadata> journal;
  bool controlled = false;
  std::vector<std::string> keys;  // the mappings' keys, in the rule's order
  std::vector<MappingSource> sources;
  std::vector<size_t> dimensions;  // the mappings onto dimensions of the journal
  std::string resource;
  std::optional<size_t> resource_mapping;
  MappingSource resource_fallback;  // the source read when no mapping fills the resource
  std::optional<storage::BalanceQuery> balance;  // of a controlled rule: the balance it checks
  MovementLayout layouts[2];        // of a document without a date, with one
};

// A movement's columns as the rule makes them: the fixed ones, with the account columns of
// an accounting entry, then each mapping's key, which replaces a fixed column of the same
// name in another letter case (DEBIT_ACC is debit_acc to the database).
MovementLayout MakeLayout(const RulePlan& plan, bool dated) {
  std::map<std::string, int> record{{"_type", kType}, {"parent_id", kParentId}, {"parent_type", kParentType},
                                    {"Документ", kDocumentText}};
  if (dated) record["Дата"] = kDate;
  const MovementMetadata& movement = plan.rule;
  if (movement.Type == "ПРОВОДКА" || !movement.DebitAccount.empty() || !movement.CreditAccount.empty()) {
    record["debit_acc"] = kDebit;
    record["credit_acc"] = kCredit;
  }
  for (size_t i = 0; i < plan.keys.size(); ++i) {
    const std::string& key = plan.keys[i];
    std::erase_if(record, [&](const auto& entry) { return entry.first != key && EqualFold(entry.first, key); });
    record[key] = static_cast<int>(i);
  }
  MovementLayout layout;
  for (const auto& [column, slot] : record) {
    layout.columns.push_back(column);
    layout.slots.push_back(slot);
  }
  layout.insert = storage::MovementInsertFor(movement.JournalName, layout.columns);
  return layout;
}

// The plan of `rule` (as written, its kind given) of document `document`.
RulePlan MakeRulePlan(MovementMetadata rule, int kind, const std::string& document,
                      std::shared_ptr<const ObjectMetadata> journal) {
  RulePlan plan;
  plan.kind = kind;
  plan.journal = std::move(journal);
  plan.controlled = kind == -1 && plan.journal && plan.journal->ForbiddenNegative;
  if (plan.journal) plan.resource = ControlledResource(*plan.journal);
  std::string resource_source;
  if (rule.Mappings) {
    for (const auto& [key, source] : *rule.Mappings) {
      if (plan.journal)
        if (const FieldMetadata* field = plan.journal->FindField(key); field && field->IsDimension)
          plan.dimensions.push_back(plan.keys.size());
      if (key == plan.resource) {
        plan.resource_mapping = plan.keys.size();
        resource_source = source;
      }
      plan.keys.push_back(key);
      plan.sources.emplace_back(source, document);
    }
  }
  plan.resource_fallback = MappingSource(resource_source, document);
  if (plan.controlled) {
    std::vector<std::string> dimensions;
    for (size_t index : plan.dimensions) dimensions.push_back(plan.keys[index]);
    plan.balance.emplace(rule.JournalName, plan.resource, std::move(dimensions));
  }
  plan.rule = std::move(rule);
  plan.layouts[0] = MakeLayout(plan, false);
  plan.layouts[1] = MakeLayout(plan, true);
  return plan;
}

// The posting rules of one version of a document.
struct DocumentPlan {
  std::vector<RulePlan> rules;
};

std::shared_ptr<const DocumentPlan> MakeDocumentPlan(const ObjectMetadata& object) {
  auto plan = std::make_shared<DocumentPlan>();
  for (MovementMetadata rule : object.Movements) {
    FindTablePart(rule, object);
    int kind = MovementKind(rule);
    auto journal = GlobalRegistry().Find(rule.JournalName);
    plan->rules.push_back(MakeRulePlan(std::move(rule), kind, object.Name, std::move(journal)));
  }
  return plan;
}

// The plans of the registered documents, each made at the document's first posting and kept
// while the registry holds that version of the document and of every journal its rules post
// into: an edited configuration takes effect at the next posting.
class DocumentPlans {
 public:
  std::shared_ptr<const DocumentPlan> Get(const ObjectMetadata& object) {
    auto registered = GlobalRegistry().Find(object.Name);
    if (registered.get() != &object) return MakeDocumentPlan(object);  // not the registered version
    {
      std::lock_guard lock(mu_);
      if (auto found = plans_.find(&object); found != plans_.end() && Current(*found->second.plan))
        return found->second.plan;
    }
    auto plan = MakeDocumentPlan(object);
    std::lock_guard lock(mu_);
    std::erase_if(plans_, [](const auto& entry) { return entry.second.object.use_count() == 1; });
    plans_.insert_or_assign(&object, Entry{std::move(registered), plan});
    return plan;
  }

 private:
  static bool Current(const DocumentPlan& plan) {
    for (const auto& rule : plan.rules)
      if (GlobalRegistry().Find(rule.rule.JournalName) != rule.journal) return false;
    return true;
  }
  struct Entry {
    std::shared_ptr<const ObjectMetadata> object;  // keeps the key's address from being reused
    std::shared_ptr<const DocumentPlan> plan;
  };
  std::mutex mu_;
  std::unordered_map<const ObjectMetadata*, Entry> plans_;
};

DocumentPlans& Plans() {
  static DocumentPlans plans;
  return plans;
}

// The document being posted, with what every movement of it writes alike.
struct PostedDocument {
  const Value& id;
  const std::string& name;
  const Record& data;
  const Value& date;
  std::string text;  // «Приход № 5 от 2024-05-01 10:30»
};

PostedDocument Posted(const Value& id, const std::string& name, const Record& data) {
  const Value& date = Get(data, "Дата");
  const Value& number = Get(data, "Номер").IsNull() ? Get(data, "id") : Get(data, "Номер");
  std::string date_text = date.IsNull() ? "" : ToText(date).substr(0, 16);
  return PostedDocument{id, name, data, date, fmt::format("{} № {} от {}", name, ToText(number), date_text)};
}

// The values of a rule's mappings for one movement (`row` null for a header movement), by
// mapping index; those the same for every row are taken from `header` when it holds them.
std::vector<Value> MappedValues(const RulePlan& plan, const PostedDocument& document, const Record* row,
                                const std::vector<Value>* header) {
  std::vector<Value> values;
  values.reserve(plan.sources.size());
  for (size_t i = 0; i < plan.sources.size(); ++i)
    values.push_back(header && plan.sources[i].SameForAllRows() ? (*header)[i]
                                                                : plan.sources[i].Resolve(document.name, document.data, row));
  return values;
}

// The values that no table-part row changes, resolved once for all of a document's rows,
// since a reference costs a look-up of the referenced record.
std::vector<Value> HeaderValues(const RulePlan& plan, const PostedDocument& document) {
  std::vector<Value> values(plan.sources.size());
  for (size_t i = 0; i < plan.sources.size(); ++i)
    if (plan.sources[i].SameForAllRows()) values[i] = plan.sources[i].Resolve(document.name, document.data, nullptr);
  return values;
}

std::string KeysText(const Record& data) {
  ValueList keys;
  for (const auto& [key, value] : data) keys.emplace_back(key);
  return ToText(Value(std::move(keys)));
}

// Appends what ToText gives a record of `size` entries named name(i) holding value(i), in
// that (ascending) order: «map[Склад:Основной Товар:Болт]».
template <class Name, class Item>
void AppendRecordText(std::string& out, size_t size, const Name& name, const Item& value) {
  for (size_t i = 0; i < size; ++i) {
    if (value(i).IsList() || value(i).IsRecord()) {
      // (A list or record is shown as part of the whole, to the same depth as always.)
      Record record;
      for (size_t j = 0; j < size; ++j) record[name(j)] = value(j);
      out += ToText(Value(std::move(record)));
      return;
    }
  }
  out += "map[";
  for (size_t i = 0; i < size; ++i) {
    if (i) out += ' ';
    out += name(i);
    out += ':';
    if (value(i).IsText()) out += value(i).AsText();
    else out += ToText(value(i));
  }
  out += ']';
}

// The balance check of a rule's movements: the dimensions it reads, by name, filled anew for
// each movement.
class BalanceCheck {
 public:
  explicit BalanceCheck(const RulePlan& plan) : plan_(plan) {
    for (size_t index : plan.dimensions) dimensions_.try_emplace(plan.keys[index]);
  }

  // Refuses a movement that would take more of the rule's resource than the journal holds
  // for exactly the values the movement will carry in the dimensions the rule maps (an empty
  // one only draws on rows where it is empty), compared to a millionth.
  Status Run(const PostedDocument& document, const Record* row, const std::vector<Value>& mapped) {
    // The dimensions as the movement will write them: an empty one is checked as empty (not
    // as "any"), so an outflow draws only on the rows it will offset.
    std::vector<std::string> empty;
    for (size_t index : plan_.dimensions) {
      const Value& value = mapped[index];
      if (value.IsNull() || (value.IsText() ? value.AsText().empty() : ToText(value).empty()))
        empty.push_back(plan_.keys[index]);
      dimensions_[plan_.keys[index]] = value;
    }
    const std::string& journal = plan_.rule.JournalName;
    const Value required_value = plan_.resource_mapping
                                     ? mapped[*plan_.resource_mapping]
                                     : plan_.resource_fallback.Resolve(document.name, document.data, row);
    const double required =
        AtStoredPrecision(LeadingReal(required_value.IsText() ? required_value.AsText() : ToText(required_value)));
    const double balance = AtStoredPrecision(plan_.balance->Read(dimensions_).value_or(0));
    thread_local std::string line;
    line.assign("Проверка остатков '");
    line += journal;
    line += "' (Ресурс: ";
    line += plan_.resource;
    line += "). Требуется: ";
    line += FormatReal(required);
    line += ", Имеется: ";
    line += FormatReal(balance);
    line += ". Измерения: ";
    std::vector<const Record::value_type*> entries;
    entries.reserve(dimensions_.size());
    for (const auto& entry : dimensions_) entries.push_back(&entry);
    AppendRecordText(
        line, entries.size(), [&](size_t i) -> const std::string& { return entries[i]->first; },
        [&](size_t i) -> const Value& { return entries[i]->second; });
    Print(line);
    if (balance >= required) return Ok();
    std::string item;
    if (auto it = dimensions_.find("Номенклатура"); it != dimensions_.end()) item = " '" + ToText(it->second) + "'";
    else if (auto it = dimensions_.find("Товар"); it != dimensions_.end()) item = " '" + ToText(it->second) + "'";
    std::string message = fmt::format("Недостаточно остатка{} на складе: имеется {}, требуется {}, не хватает {}", item,
                                      FormatReal(balance), FormatReal(required),
                                      FormatReal(AtStoredPrecision(required - balance)));
    if (!empty.empty()) message += " (не заполнено: " + fmt::format("{}", fmt::join(empty, ", ")) + ")";
    return Fail(message);
  }

 private:
  const RulePlan& plan_;
  Record dimensions_;
};

// Writes one movement of the rule, its mappings' values given by index, with its log line.
Status SaveMovement(const RulePlan& plan, const PostedDocument& document, std::vector<Value> mapped) {
  const MovementLayout& layout = plan.layouts[document.date.IsNull() ? 0 : 1];
  std::vector<Value> values;
  values.reserve(layout.slots.size());
  for (int slot : layout.slots) {
    switch (slot) {
      case kType: values.emplace_back(int64_t{plan.kind}); break;
      case kParentId: values.push_back(document.id); break;
      case kParentType: values.emplace_back(document.name); break;
      case kDate: values.push_back(document.date); break;
      case kDocumentText: values.emplace_back(document.text); break;
      case kDebit: values.emplace_back(plan.rule.DebitAccount); break;
      case kCredit: values.emplace_back(plan.rule.CreditAccount); break;
      default: values.push_back(std::move(mapped[slot]));
    }
  }
  thread_local std::string line;
  line.assign("-> Сохранение движения в ");
  line += plan.rule.JournalName;
  line += ". Данные для записи: ";
  AppendRecordText(
      line, values.size(), [&](size_t i) -> const std::string& { return layout.columns[i]; },
      [&](size_t i) -> const Value& { return values[i]; });
  Print(line);
  return storage::WriteMovement(layout.insert, std::move(values));
}

Status PostRule(size_t i, const RulePlan& plan, const PostedDocument& document) {
  const MovementMetadata& rule = plan.rule;
  const Record& data = document.data;
  Print(fmt::format("[{}] Обработка движения: Журнал={}, ТЧ={}, Тип={}", i, rule.JournalName, rule.TablePart, rule.Type));
  if (!plan.journal) Print(fmt::format("[{}] КРИТИЧЕСКАЯ ОШИБКА: Журнал {} не найден в реестре!", i, rule.JournalName));
  Print(fmt::format("[{}] Распознан тип движения: {} (1: Приход, -1: Расход, 0: Проводка). ДТ: '{}', КТ: '{}'", i,
                    plan.kind, rule.DebitAccount, rule.CreditAccount));

  if (rule.TablePart.empty()) {
    std::vector<Value> mapped = MappedValues(plan, document, nullptr, nullptr);
    if (plan.controlled) {
      if (auto checked = BalanceCheck(plan).Run(document, nullptr, mapped); !checked) return checked;
    }
    return SaveMovement(plan, document, std::move(mapped));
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
  const std::vector<Value> header = HeaderValues(plan, document);
  BalanceCheck balance_check(plan);
  for (size_t j = 0; j < rows.size(); ++j) {
    const Record& row = rows[j].AsRecord();
    Print(fmt::format("[{}][{}] Данные строки: {}", i, j, ToText(rows[j])));
    std::vector<Value> mapped = MappedValues(plan, document, &row, &header);
    if (plan.controlled) {
      if (auto checked = balance_check.Run(document, &row, mapped); !checked) {
        Print(fmt::format("[{}][{}] Отказ в проведении: Нехватка остатка", i, j));
        return checked;
      }
    }
    if (auto saved = SaveMovement(plan, document, std::move(mapped)); !saved) {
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
  const std::shared_ptr<const DocumentPlan> plan = Plans().Get(object);
  const PostedDocument document = Posted(id, object.Name, data);
  return storage::WithTransaction([&]() -> Status {
    if (auto removed = ExecuteUnposting(data, object); !removed) return removed;
    Print(fmt::format("В документе {} найдено движений: {}", object.Name, object.Movements.size()));
    for (size_t i = 0; i < plan->rules.size(); ++i) {
      if (auto posted = PostRule(i, plan->rules[i], document); !posted) return posted;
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

Status SaveMovement(const Value& document_id, const std::string& document, int kind, const Record& data,
                    const Record* row, const MovementMetadata& movement) {
  const RulePlan plan = MakeRulePlan(movement, kind, document, GlobalRegistry().Find(movement.JournalName));
  const PostedDocument posted = Posted(document_id, document, data);
  return SaveMovement(plan, posted, MappedValues(plan, posted, row, nullptr));
}

}  // namespace vorn
