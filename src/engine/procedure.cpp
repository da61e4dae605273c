/*
 * Runs a registered procedure in a fresh context, either on its own or on behalf of a calling
 * context. Both entry points go through runGuarded, which counts nesting on the thread, refuses
 * calls past the depth limit and turns a thrown std::exception into an error. RunProcedure then
 * looks the procedure up, puts its arguments in "args", runs its rules in order and reads back the
 * return value. With a caller, the request body flows in before any rule runs, and the endpoint
 * answer flows back only after a run without collected errors.
 */
#include "engine/procedure.h"

#include <span>

#include <fmt/format.h>

#include "core/log.h"
#include "core/log_value.h"
#include "engine/context.h"
#include "engine/limits.h"
#include "engine/statements.h"

namespace vorn {
namespace {

// Procedure calls nested on this thread.
thread_local int call_depth = 0;

// The variables a called procedure shares with its caller: what it reads, then what it
// hands back.
constexpr const char* kFromCaller[] = {var::kRequestBody};
// These are copied back only on success, so an answer set deep in a chain of calls climbs one
// level per successful call.
constexpr const char* kToCaller[] = {var::kApiStatus, var::kApiResponse};

// Only names the source has set are copied; a missing one leaves the target's value as it was.
void copyVars(const Context& from, Context& to, std::span<const char* const> names) {
  for (const char* name : names)
    if (auto value = from.GetVar(name)) to.SetVar(name, std::move(*value));
}

Result<Value> RunProcedure(const std::string& name, const std::vector<Value>& args,
                           const std::vector<std::string>& user, Context* caller) {
  // Example: "Процедура.Итоги" and "Итоги" both look up "Итоги", while the error text keeps the
  // name as given.
  std::string key = name.starts_with("Процедура.") ? name.substr(std::string("Процедура.").size()) : name;
  auto procedure = GlobalRegistry().Find(key);
  if (!procedure) return Fail(fmt::format("процедура {} не найдена в реестре", name));

  Actor actor = ResolveActor(user);
  auto context = NewContext(*procedure, actor.user, actor.role);
  context->Log("Начало выполнения процедуры " + procedure->Name);
  ValueList arguments(args.begin(), args.end());
  context->SetVar(var::kArgs, Value(std::move(arguments)));
  if (caller) copyVars(*caller, *context, kFromCaller);

  bool executable = false;
  for (const auto& rule : procedure->Rules) {
    // Rules with event ON_EXECUTE or no event run in declared order in one context, so variables
    // set by one rule are seen by the next; all other rules are skipped.
    if (rule.Event != "ON_EXECUTE" && !rule.Event.empty()) continue;
    executable = true;
    context->SetVar(var::kIsReturned, Value(false));  // each rule starts without a return
    auto ran = RunStatements(*context, rule.Actions, ProcedureRunnerRules());
    // A stopping statement error ends the call here, so nothing is copied back to the caller.
    if (!ran) return std::unexpected(ran.error());
  }
  if (!executable) context->Log("В процедуре не найдено исполняемых правил");
  // The procedure runner only collects unsupported statements, so they fail the call here, after
  // all rules have run.
  if (!context->Errors().empty())
    return Fail(fmt::format("ошибки выполнения процедуры: {}", ErrorsText(*context)));
  if (caller) copyVars(*context, *caller, kToCaller);
  // Null when no statement set the return variable.
  return context->GetVar(var::kReturn).value_or(Value());
}

Result<Value> runGuarded(const std::string& name, const std::vector<Value>& args,
                         const std::vector<std::string>& user, Context* caller) {
  LogPlain("Engine", "Вызов процедуры: " + name);
  // This call is counted in call_depth for its whole run, nested calls included, so a chain of
  // calls fails once it passes kMaxProcedureDepth.
  limits::ScopedDepth depth(call_depth);
  if (depth.Exceeds(limits::kMaxProcedureDepth))
    return Fail(fmt::format("превышена допустимая глубина вложенных вызовов процедур ({}) при вызове {}",
                            limits::kMaxProcedureDepth, name));
  try {
    return RunProcedure(name, args, user, caller);
  } catch (const std::exception& failure) {
    LogStamped("CRITICAL", fmt::format("Падение (panic) в процедуре {}: {}", name, LogValue(failure.what())));
    return Fail(fmt::format("критический сбой в процедуре: {}", failure.what()));
  }
}

}  // namespace

Result<Value> ExecuteProcedura(const std::string& name, const std::vector<Value>& args,
                               const std::vector<std::string>& user) {
  return runGuarded(name, args, user, nullptr);
}

Result<Value> CallProcedura(Context& caller, const std::string& name, const std::vector<Value>& args) {
  // An empty user list makes ResolveActor pick its default actor.
  return runGuarded(name, args, {}, &caller);
}

}  // namespace vorn
