#include <fmt/format.h>

#include "core/datetime.h"
#include "core/unicode.h"
#include "engine/operators/operators.h"
#include "engine/posting.h"
#include "storage/storage.h"

namespace vorn {

// ДВИЖЕНИЕ inside configured logic: writes the movements of the statement's rule for the
// record in "data" (or, outside a document, for a record made of the run's variables). No
// earlier movement is removed and no balance is examined; the movements of one statement are
// written together or not at all.
Status HandleMovement(Context& context, const LogicAction& action) {
  const MovementMetadata& rule = action.Movement;
  context.Log("Выполнение оператора ДВИЖЕНИЕ для журнала " + rule.JournalName);
  Value holder = context.GetVar(var::kData).value_or(Value());
  if (!holder.IsRecord()) {
    Record variables = context.Variables();
    if (!variables.contains("id")) variables["id"] = Value("ФоноваяОперация");
    if (!variables.contains("Дата")) variables["Дата"] = Value(FormatDateTime(Now(), "%Y-%m-%d %H:%M:%S"));
    holder = Value(std::move(variables));
  }
  const Record& data = holder.AsRecord();
  std::string type = ToUpper(rule.Type);
  int kind = type == "РАСХОД" ? -1 : type == "ПРОВОДКА" ? 0 : 1;
  std::string document = context.Subject ? context.Subject->Name : "Процедура";
  const Value& id = Get(data, "id");

  if (rule.TablePart.empty())
    return storage::WithTransaction([&] { return SaveMovement(id, document, kind, data, nullptr, rule); });
  auto part = data.find(rule.TablePart);
  if (part == data.end()) return Fail(fmt::format("табличная часть {} не найдена в данных документа", rule.TablePart));
  ValueList rows = recordRows(part->second);
  return storage::WithTransaction([&]() -> Status {
    for (const auto& row : rows) {
      if (auto saved = SaveMovement(id, document, kind, data, &row.AsRecord(), rule); !saved) return saved;
    }
    return Ok();
  });
}

}  // namespace vorn
