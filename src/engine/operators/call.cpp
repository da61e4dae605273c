/*
 * Runs ВЫЗВАТЬ: evaluates each argument piece in order, calls the named procedure with them, and
 * keeps its result in the last-call-result variable.
 */
#include <fmt/format.h>

#include "engine/expression.h"
#include "engine/operators/operators.h"
#include "engine/procedure.h"

namespace vorn {

// ВЫЗВАТЬ: Target names the procedure, Literal holds the argument expressions separated by
// commas (cut at every comma, quotes and parentheses notwithstanding).
Status HandleCall(Context& context, const LogicAction& action) {
  // A statement with no procedure name is skipped and reports success.
  if (action.Target.empty()) {
    context.Log("Пропуск оператора ВЫЗВАТЬ: имя процедуры не указано (возможно, заглушка)");
    return Ok();
  }
  context.Log("Выполнение оператора ВЫЗВАТЬ: " + action.Target);
  std::vector<Value> args;
  if (!action.Literal.empty()) {
    size_t start = 0;
    while (true) {
      size_t comma = action.Literal.find(',', start);
      // A piece runs from start up to the next comma or the end, so "a, b" gives "a" and " b". Two
      // commas in a row, or a trailing comma, give an empty piece that is still evaluated.
      std::string piece = action.Literal.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      auto value = evaluateMathExpression(context, piece);
      // The first argument that fails to evaluate stops the statement before any procedure is
      // called.
      if (!value)
        return Fail(Wrap(fmt::format("ошибка вычисления аргумента '{}' для процедуры '{}'", piece, action.Target),
                         value.error()));
      args.push_back(std::move(*value));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  auto result = CallProcedura(context, action.Target, args);
  // A failing procedure's error is returned unchanged, and the last-call-result variable keeps its
  // earlier value.
  if (!result) return std::unexpected(result.error());
  context.SetVar(var::kLastCallResult, std::move(*result));
  return Ok();
}

}  // namespace vorn
