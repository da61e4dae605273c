#include "engine/logic.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/log.h"
#include "core/log_value.h"
#include "engine/context.h"
#include "engine/expression.h"
#include "engine/statements.h"

namespace vorn {
namespace {

// A payment of a customer must be positive; an amount that is no number passes.
Status CheckPayment(const Value& data, const ObjectMetadata& object) {
  if (object.Name != "ОплатаОтКлиента" || !data.IsRecord()) return Ok();
  const Value& amount = Get(data.AsRecord(), "Сумма");
  if (amount.IsNull()) return Ok();
  if (auto number = parseAmount(ToText(amount)); number && *number <= 0) return Fail("Сумма оплаты должна быть строго больше нуля!");
  return Ok();
}

Status RunRules(std::string_view event, const Value& data, const ObjectMetadata& object,
                const std::vector<std::string>& user) {
  if (event == "ПЕРЕД_СОХРАНЕНИЕМ" || event == "ПРИ_СОХРАНЕНИИ") {
    if (auto checked = checkAndFixKopecks(data, object); !checked) return checked;
    if (auto checked = CheckPayment(data, object); !checked) return checked;
  }
  // The line Context::Log writes; logged before the context is made, since without a rule
  // of the event none is made (it costs a read of the constants and a copy of the object).
  std::string name, event_name;
  LogStamped("SYS", {"Начало выполнения ЛОГИКИ для ", LogValue(object.Name, name), ": ", LogValue(event, event_name)});
  if (std::ranges::none_of(object.Rules, [&](const LogicRule& rule) { return rule.Event == event; })) return Ok();
  Actor actor = ResolveActor(user);
  auto context = NewContext(object, actor.user, actor.role);
  if (!data.IsNull()) context->SetVar(var::kData, data);

  for (const auto& rule : object.Rules) {
    if (rule.Event != event) continue;
    context->SetVar(var::kIsReturned, Value(false));  // a return ends only its own rule
    auto ran = RunStatements(*context, rule.Actions, LogicRunnerRules());
    if (!ran) return std::unexpected(ran.error());
  }
  if (context->Errors().empty()) return Ok();
  return Fail(fmt::format("обнаружены ошибки выполнения: {}", ErrorsText(*context)));
}

}  // namespace

Status ExecuteLogic(std::string_view event, const Value& data, const ObjectMetadata& object,
                    const std::vector<std::string>& user) {
  try {
    return RunRules(event, data, object, user);
  } catch (const std::exception& failure) {
    LogStamped("CRITICAL", fmt::format("Падение (panic) в ЛОГИКЕ {} ({}): {}", object.Name, event, LogValue(failure.what())));
    return Fail(fmt::format("критический сбой в процедуре: {}", failure.what()));
  }
}

}  // namespace vorn
