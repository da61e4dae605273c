#pragma once
// Running a list of statements. Every runner (a rule of ExecuteLogic, a procedure, a
// scheduled job, an endpoint, the lists inside ЕСЛИ, ЦИКЛ and ПОПЫТКА) walks its list in
// order and calls each statement's handler from the operator table; they differ only in
// the rules below.
//
// Common to all runners: after each statement that ran, a set "_is_returned" ends the list
// (ВОЗВРАТ ends its rule wherever it stands); inside a loop, a set "_break" or "_continue"
// ends the lists nested in the loop body so that the loop sees it.
#include <string>
#include <vector>

#include "core/error.h"
#include "engine/context.h"
#include "metadata/metadata.h"

namespace vorn {

struct RunnerRules {
  enum class Unsupported {
    Collect,  // AddError(unsupported_text), go on
    Log,      // Log(unsupported_text), go on
    Skip,     // go on silently
  };
  Unsupported unsupported = Unsupported::Collect;
  // fmt format with the statement kind.
  const char* unsupported_text = "Оператор {} не поддерживается";
  // A failing statement: stop and return its own error, or go on with the next statement.
  // Either way `failure_text` (fmt format with the kind and the message), when set, is
  // collected first.
  bool stop_on_failure = true;
  const char* failure_text = nullptr;
  // ExecuteLogic's console trace: one line per statement and the LOGIC ERROR lines.
  bool trace = false;
  // ПРЕРВАТЬ and ПРОДОЛЖИТЬ ("BREAK", "CONTINUE") end the list, and inside a loop set
  // "_break" or "_continue". Without this they are kinds without handler.
  bool loop_controls = false;
};

enum class RunEnd {
  Completed,    // every statement ran
  Returned,     // a ВОЗВРАТ ran
  LoopControl,  // ПРЕРВАТЬ / ПРОДОЛЖИТЬ inside a loop
};

// Runs `actions` under `rules`. Fails with the first statement error when the rules stop on
// failure, and when lists nest deeper than the engine allows.
Result<RunEnd> RunStatements(Context& context, const std::vector<LogicAction>& actions, const RunnerRules& rules);

// The collected errors of a run in their text form: the texts in square brackets, separated
// by blanks.
std::string ErrorsText(const Context& context);

// The runner rules of a rule run by ExecuteLogic, a procedure body, a scheduled job and
// the logic of a configured endpoint.
RunnerRules LogicRunnerRules();
RunnerRules ProcedureRunnerRules();
RunnerRules JobRunnerRules();
RunnerRules EndpointRunnerRules();

}  // namespace vorn
