#include <fmt/format.h>

#include "engine/operators/operators.h"
#include "engine/statements.h"
#include "metadata/metadata_json.h"

namespace vorn {
namespace {

// The collection a loop walks: a variable, or an entry of the record a variable holds.
Value FindCollection(const Context& context, const std::string& target) {
  size_t dot = target.find('.');
  if (dot == std::string::npos) return context.GetVar(target).value_or(Value());
  if (target.find('.', dot + 1) != std::string::npos) return Value();
  auto holder = context.GetVar(target.substr(0, dot));
  if (!holder || !holder->IsRecord()) return Value();
  return Get(holder->AsRecord(), target.substr(dot + 1));
}

struct LoopScope {
  explicit LoopScope(Context& context) : context(context) { ++context.loop_depth; }
  ~LoopScope() { --context.loop_depth; }
  Context& context;
};

}  // namespace

// ЦИКЛ ПО: Target names the collection, Formula the loop variable, Literal the body (JSON).
Status HandleLooppo(Context& context, const LogicAction& action) {
  auto body = ActionsFromJson(action.Literal);
  if (!body) return Fail(Wrap("ошибка распаковки тела цикла", body.error()));
  std::string item = action.Formula.empty() ? "ТекущийЭлемент" : action.Formula;
  context.Log(fmt::format("Выполнение оператора ЦИКЛ ПО: {} КАК {}", action.Target, item));

  Value collection = FindCollection(context, action.Target);
  if (collection.IsNull()) {
    context.Log(fmt::format("Предупреждение: Коллекция '{}' пуста или не найдена", action.Target));
    return Ok();
  }
  if (!collection.IsList()) return Fail(fmt::format("переменная '{}' не является итерируемым массивом", action.Target));
  // The elements as they are when the loop starts; the body may change the list.
  const ValueList elements = collection.AsList();

  RunnerRules rules;
  rules.loop_controls = true;
  LoopScope scope(context);
  for (size_t i = 0; i < elements.size(); ++i) {
    context.Log(fmt::format("ЦИКЛ ПО: Итерация {}", i + 1));
    context.SetVar(item, elements[i]);
    auto ran = RunStatements(context, *body, rules);
    if (!ran) return std::unexpected(ran.error());
    if (*ran == RunEnd::Returned) return Ok();
    if (context.Flag(var::kContinue)) context.SetVar(var::kContinue, Value(false));
    if (context.Flag(var::kBreak)) {
      context.SetVar(var::kBreak, Value(false));
      context.Log("Цикл прерван досрочно.");
      break;
    }
  }
  context.SetVar(item, Value());
  return Ok();
}

}  // namespace vorn
