/*
 * Implements the single statement runner and the presets that tune it. RunStatements walks a list,
 * dispatching each action to its handler from the context's registry. After each statement it
 * checks the context flags for return, break and continue, so nested lists unwind to their loop or
 * rule. One thread-local counter covers every list, so deeply nested statements and deep procedure
 * recursion both hit the same nesting limit.
 */
#include "engine/statements.h"

#include <fmt/format.h>

#include "core/log.h"
#include "core/log_value.h"
#include "engine/limits.h"

namespace vorn {
namespace {

// Statement lists nested on this thread, procedure bodies included.
thread_local int nesting_depth = 0;

bool IsLoopControl(const std::string& kind) { return kind == "BREAK" || kind == "CONTINUE"; }

void Trace(Context& context, const LogicAction& action) {
  context.Log(fmt::format("  => [AST] ОПЕРАТОР: {} | ЦЕЛЬ: '{}' | ВЫРАЖЕНИЕ: '{}'", action.Type, action.Target,
                          action.Literal));
  if (action.Actions && !action.Actions->empty())
    context.Log(fmt::format("      (Вложенных команд: {})", action.Actions->size()));
}

}  // namespace

Result<RunEnd> RunStatements(Context& context, const std::vector<LogicAction>& actions, const RunnerRules& rules) {
  limits::ScopedDepth depth(nesting_depth);
  if (depth.Exceeds(limits::kMaxStatementNesting))
    return Fail(fmt::format("превышена допустимая глубина вложенности операторов ({})", limits::kMaxStatementNesting));
  for (const auto& action : actions) {
    if (rules.trace) Trace(context, action);
    if (rules.loop_controls && IsLoopControl(action.Type)) {
      // Outside any loop, ПРЕРВАТЬ and ПРОДОЛЖИТЬ only end the current list as completed, and they
      // set no flag.
      if (context.loop_depth == 0) return RunEnd::Completed;
      // The flag set here makes every enclosing list inside the loop stop too, through the check
      // that follows each of its statements.
      context.SetVar(action.Type == "BREAK" ? var::kBreak : var::kContinue, Value(true));
      return RunEnd::LoopControl;
    }
    auto [handler, found] = context.Registry.GetOperator(action.Type);
    // An unknown kind, or one registered with an empty handler, is treated by the rules'
    // unsupported mode, and the run goes on.
    if (!found || !handler) {
      // fmt::runtime is needed because the format text is chosen at run time by the preset.
      std::string text = fmt::format(fmt::runtime(rules.unsupported_text), action.Type);
      if (rules.unsupported == RunnerRules::Unsupported::Collect) context.AddError(std::move(text));
      else if (rules.unsupported == RunnerRules::Unsupported::Log) context.Log(text);
      continue;
    }
    if (auto done = handler(context, action); !done) {
      const Error& error = done.error();
      if (rules.trace) {
        LogStamped("LOGIC ERROR", fmt::format("Ошибка при выполнении {}: {}", action.Type, LogValue(error.message)));
        context.Log("  => [AST ERROR] Ошибка: " + error.message);
      }
      // The failure text is collected even when the run then stops, so the caller gets both the
      // collected text and the returned error.
      if (rules.failure_text) context.AddError(fmt::format(fmt::runtime(rules.failure_text), action.Type, error.message));
      if (rules.stop_on_failure) return std::unexpected(error);
    }
    // When the run goes on after a failure, this check runs after failed statements as well.
    if (context.Flag(var::kIsReturned)) return RunEnd::Returned;
    // The loop flags count only while loop_depth is positive, so a flag left set outside a loop is
    // ignored.
    if (context.loop_depth > 0 && (context.Flag(var::kBreak) || context.Flag(var::kContinue)))
      return RunEnd::LoopControl;
  }
  return RunEnd::Completed;
}

std::string ErrorsText(const Context& context) {
  auto errors = context.Errors();
  // The errors are wrapped in a list value so that ToText gives the bracketed form.
  return ToText(Value(ValueList(errors.begin(), errors.end())));
}

namespace {

// A runner that collects unsupported statements and failures.
RunnerRules Collecting(const char* unsupported_text, const char* failure_text, bool stop_on_failure, bool trace) {
  RunnerRules rules;
  rules.unsupported_text = unsupported_text;
  rules.failure_text = failure_text;
  rules.stop_on_failure = stop_on_failure;
  rules.trace = trace;
  return rules;
}

constexpr const char* kUnsupported = "Оператор {} не поддерживается";
constexpr const char* kFailed = "Ошибка при выполнении {}: {}";

}  // namespace

// Only the logic runner traces. Jobs and endpoints go on after a failing statement, and endpoints
// use their own wording.
RunnerRules LogicRunnerRules() { return Collecting(kUnsupported, kFailed, true, true); }
RunnerRules ProcedureRunnerRules() { return Collecting(kUnsupported, kFailed, true, false); }
RunnerRules JobRunnerRules() { return Collecting(kUnsupported, kFailed, false, false); }
RunnerRules EndpointRunnerRules() {
  return Collecting("Оператор {} не поддерживается ядром", "Ошибка оператора {}: {}", false, false);
}

}  // namespace vorn
