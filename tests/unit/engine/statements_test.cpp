/*
 * Exercises the statement handlers of the logic engine on the fixture's context. Each test seeds
 * variables with SetVar and then runs statements in one of two ways: by calling a single handler
 * directly, or through RunStatements with the procedure runner rules. It then checks variables,
 * the context's error list or the returned error message. Control flow is observed through the
 * reserved variables _break, _continue, _return and _is_returned, which loops, branches and
 * returns read and set in the context. The procedure tests register bodies in the global registry
 * and run them through ExecuteProcedura or a call statement.
 */
#include <gmock/gmock.h>

#include "dsl/dsl_parser_wrapper.h"
#include "engine/expression.h"
#include "engine/procedure.h"
#include "engine/statements.h"
#include "logic_fixture.h"

namespace vorn::test {
namespace {

using ::testing::HasSubstr;

// Adds to LogicTest a runner that reduces RunStatements' result to a plain Status, dropping
// whatever value it carries on success.
class StatementTest : public LogicTest {
 protected:
  // Runs the statements the way a procedure body runs.
  Status Run(const std::vector<LogicAction>& actions) {
    // With ProcedureRunnerRules, an unknown statement is added to the context's errors and the run
    // goes on, as the loop test with НЕИЗВЕСТНО shows.
    auto ran = RunStatements(*context, actions, ProcedureRunnerRules());
    if (!ran) return std::unexpected(ran.error());
    return Ok();
  }
};

// A dotted target writes a field of the record held by a variable, and a later Calc reads it back:
// 2 * 3 = 6, then 6 + 1 = 7.
TEST_F(StatementTest, CalcStoresIntoVariablesAndRecordsInPlace) {
  Value data(Record{{"Цена", Value(2.0)}});
  context->SetVar("data", data);
  ASSERT_TRUE(Run({Calc("data.Сумма", "data.Цена * 3"), Calc("Итог", "data.Сумма + 1"),
                   Calc("data.Прочее", "НетТакойПеременной")}));
  EXPECT_EQ(Get(data.AsRecord(), "Сумма"), Value(6.0));  // the caller's record changed
  EXPECT_EQ(Var("Итог"), Value(7.0));
  // A formula naming no known variable is not an error for Calc: the formula's own text becomes
  // the stored value.
  EXPECT_EQ(Get(data.AsRecord(), "Прочее"), Value("НетТакойПеременной"));
}

// Only a plain name or a single object.field target is accepted, and for the latter the object
// must exist and hold a record.
TEST_F(StatementTest, CalcRefusesTargetsItCannotStoreInto) {
  context->SetVar("text", Value("abc"));
  const std::pair<LogicAction, const char*> cases[] = {
      {Calc("missing.x", "1"), "объект 'missing' не найден в контексте"},
      {Calc("text.x", "1"), "переменная 'text' не является объектом"},
      {Calc("a.b.c", "1"), "неподдерживаемый формат цели: a.b.c"},
  };
  for (const auto& [action, message] : cases) {
    auto done = HandleCalc(*context, action);
    ASSERT_FALSE(done) << action.Target;
    EXPECT_EQ(done.error().message, message);
  }
  // An empty expression keeps the value the form sent.
  EXPECT_TRUE(HandleCalc(*context, Calc("text", "  ")));
  EXPECT_EQ(Var("text"), Value("abc"));
}

// The value comes from the fourth argument. The name of an existing variable yields that
// variable's value; anything else is stored as text without being evaluated, so 2 + 2 stays a
// string.
TEST_F(StatementTest, AssignCopiesAVariableOrTheLiteralText) {
  context->SetVar("source", Value(5.0));
  context->SetVar("data", Value(Record{}));
  ASSERT_TRUE(HandleAssign(*context, Action("ЗАПОЛНИТЬ", "a", "", "source")));
  ASSERT_TRUE(HandleAssign(*context, Action("ЗАПОЛНИТЬ", "data.b", "", "2 + 2")));
  EXPECT_EQ(Var("a"), Value(5.0));
  EXPECT_EQ(Get(Var("data").AsRecord(), "b"), Value("2 + 2"));
  // Assign follows the same target rules as Calc and refuses a two-level path with the same
  // message.
  auto refused = HandleAssign(*context, Action("ЗАПОЛНИТЬ", "a.b.c", "", "1"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "неподдерживаемый формат цели: a.b.c");
}

// Truth follows the value, not its wording. The text ЛОЖЬ, zero, the empty string and null are
// false. Other texts such as Нет or False, a true comparison and even an empty record are true.
TEST_F(StatementTest, IfTakesTheBranchByTheTruthOfItsCondition) {
  const std::pair<const char*, const char*> cases[] = {
      {"'ЛОЖЬ'", "нет"}, {"0", "нет"},   {"''", "нет"},      {"nothing", "нет"},
      {"'Нет'", "да"},   {"'False'", "да"}, {"2 > 1", "да"}, {"data", "да"},
  };
  context->SetVar("nothing", Value());
  context->SetVar("data", Value(Record{}));
  for (const auto& [condition, branch] : cases) {
    // Each pass overwrites r, so a branch that did not run leaves the previous case's value and
    // shows up as a mismatch.
    ASSERT_TRUE(Run({If(condition, {Calc("r", "'да'")}, {Calc("r", "'нет'")})}));
    EXPECT_EQ(Var("r"), Value(branch)) << condition;
  }
}

// An ИНАЧЕЕСЛИ chain as the parser stores it (flat), run for values that hit its first
// section, a middle one, its last one and none of them.
TEST_F(StatementTest, ElseIfChainRunsTheFirstSectionWhoseConditionHolds) {
  // The ЕСЛИ section plus 249 ИНАЧЕЕСЛИ sections make 250, so branch values run from 0 to 249 and
  // x == 250 falls through to ИНАЧЕ.
  constexpr int kSections = 250;
  std::string text = "ПРОЦЕДУРА П\nЕСЛИ x == 0 ТО\n  ВЫЧИСЛИТЬ r = 'первая'\n";
  for (int i = 1; i < kSections; ++i)
    text += "ИНАЧЕЕСЛИ x == " + std::to_string(i) + " ТО\n  ВЫЧИСЛИТЬ r = 'ветка" + std::to_string(i) + "'\n";
  // The first КОНЕЦ closes the ЕСЛИ and the second closes the procedure.
  text += "ИНАЧЕ\n  ВЫЧИСЛИТЬ r = 'иначе'\nКОНЕЦ\nКОНЕЦ\n";
  Registry parsed;
  dsl::DslParserWrapper parser(parsed);
  // The parser prints to stdout; the output is captured and discarded to keep the test log quiet.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(parser.Parse(text));
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(parser.Errors().empty());
  // The body is the action list of the procedure's first rule, copied out of the local registry.
  const std::vector<LogicAction> body = parsed.Get("П").first.Rules.at(0).Actions;

  // The cases hit the first section, the one after it, a middle one and the last one (249). The
  // last two cases, 250 and -5, match no condition and reach ИНАЧЕ.
  const std::pair<int, const char*> cases[] = {
      {0, "первая"}, {1, "ветка1"}, {137, "ветка137"}, {kSections - 1, "ветка249"}, {kSections, "иначе"}, {-5, "иначе"}};
  for (const auto& [x, expected] : cases) {
    context->SetVar("x", Value(static_cast<double>(x)));
    // r is reset to null each time, so a value left by the previous case cannot make a case pass.
    context->SetVar("r", Value());
    ASSERT_TRUE(Run(body)) << x;
    EXPECT_EQ(Var("r"), Value(expected)) << x;
  }
}

// A new context reads the settings (НАСТРОЙКИ) under "Настройки": a ЧИСЛО setting as a
// number, so formulas compute with it (the server's expressions know no division).
TEST_F(StatementTest, SettingsAreReadUnderTheirName) {
  // Parsing registers the settings in the global registry. The fixture's context was made before
  // that, so it is replaced below.
  dsl::DslParserWrapper parser(GlobalRegistry());
  testing::internal::CaptureStdout();
  ASSERT_TRUE(parser.Parse("НАСТРОЙКИ\nПОЛЕ СтавкаНДФЛ ЧИСЛО ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ 15\n"
                           "ПОЛЕ Название СТРОКА ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ 'VORN'\nКОНЕЦ\n"));
  testing::internal::GetCapturedStdout();
  // A new context is needed because the settings are read when a context is created.
  context = NewContext(std::nullopt, "tester", "admin");
  context->SetVar("Итого", Value(1000.0));
  ASSERT_TRUE(Run({Calc("НДФЛ", "Итого * Настройки.СтавкаНДФЛ"), Calc("Имя", "Настройки.Название")}));
  // The ЧИСЛО default is a number, so 1000 * 15 multiplies to 15000.
  EXPECT_EQ(Var("НДФЛ"), Value(15000.0));
  EXPECT_EQ(Var("Имя"), Value("VORN"));
}

// ПРЕРВАТЬ inside an ЕСЛИ branch skips the branch's remaining statements, so a is set and b is
// not.
TEST_F(StatementTest, IfBranchEndsAtBreakAndReportsBadJson) {
  ASSERT_TRUE(Run({If("1", {Calc("a", "1"), Break(), Calc("b", "2")})}));
  EXPECT_EQ(Var("a"), Value(1.0));
  EXPECT_FALSE(context->HasVar("b"));
  EXPECT_FALSE(context->HasVar("_break"));  // outside a loop nothing is flagged
  ASSERT_TRUE(Run({If("0", {Calc("c", "1")})}));  // no else branch
  EXPECT_FALSE(context->HasVar("c"));

  // The nested statement lists travel as JSON text inside the action, with the else list in
  // Literal. Malformed JSON there is reported with a prefixed message.
  LogicAction broken = If("1", {});
  broken.Literal = "[{";
  auto done = HandleIf(*context, broken);
  ASSERT_FALSE(done);
  EXPECT_THAT(done.error().message, HasSubstr("ошибка чтения вложенных команд ЕСЛИ: "));
}

// The loop binds each row of the table part to Строка in turn, summing 1 + 2 + 4 = 7, and
// afterwards resets the loop variable to null.
TEST_F(StatementTest, LoopWalksRowsAndClearsItsVariable) {
  context->SetVar("data", Value(Record{{"Товары", Rows({{{"Сумма", Value(1.0)}},
                                                        {{"Сумма", Value(2.0)}},
                                                        {{"Сумма", Value(4.0)}}})}}));
  context->SetVar("total", Value(0.0));
  ASSERT_TRUE(Run({Loop("data.Товары", "Строка", {Calc("total", "total + Строка.Сумма")})}));
  EXPECT_EQ(Var("total"), Value(7.0));
  EXPECT_EQ(Var("Строка"), Value());
}

// A missing source or an unsupported path makes the loop run nothing and still succeed. A source
// that exists but holds a string is an error.
TEST_F(StatementTest, LoopOverNothingWarnsAndOverATextFails) {
  EXPECT_TRUE(Run({Loop("missing", "x", {Calc("ran", "1")})}));
  EXPECT_TRUE(Run({Loop("a.b.c", "x", {Calc("ran", "1")})}));
  EXPECT_FALSE(context->HasVar("ran"));
  context->SetVar("text", Value("abc"));
  auto done = HandleLooppo(*context, Loop("text", "x", {}));
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message, "переменная 'text' не является итерируемым массивом");
}

TEST_F(StatementTest, LoopHonoursBreakContinueAndReturn) {
  context->SetVar("list", Value(ValueList{Value(1.0), Value(2.0), Value(3.0), Value(4.0)}));
  struct Case {
    const char* name;
    std::vector<LogicAction> body;
    const char* seen;
    bool returned;
  };
  // Every case walks 1..4 and appends x to seen; the resulting seen string shows exactly which
  // passes reached the append.
  const Case cases[] = {
      // ПРЕРВАТЬ inside an ЕСЛИ of the body leaves the loop.
      {"break in if", {If("x == 3", {Break()}), Calc("seen", "seen + x")}, "s12", false},
      // ПРОДОЛЖИТЬ skips the rest of the pass.
      {"continue in if", {If("x == 2", {Continue()}), Calc("seen", "seen + x")}, "s134", false},
      {"break", {Calc("seen", "seen + x"), Break(), Calc("seen", "seen + 'z'")}, "s1", false},
      // A flag set by an assignment ends the loop after that statement.
      {"flag", {Calc("seen", "seen + x"), Calc("_break", "x == 2")}, "s12", false},
      {"return", {Calc("seen", "seen + x"), If("x == 2", {Return("x")})}, "s12", true},
  };
  for (const auto& c : cases) {
    // seen starts as the text s, so adding numbers concatenates them: s + 1 gives s1.
    context->SetVar("seen", Value("s"));
    // _is_returned must hold a boolean (see FlagsHoldingNoBooleanAreAFailure), so every case
    // starts it at false.
    context->SetVar("_is_returned", Value(false));
    ASSERT_TRUE(Run({Loop("list", "x", c.body)})) << c.name;
    EXPECT_EQ(Var("seen"), Value(c.seen)) << c.name;
    // The check passes as long as the loop left the flag anything but true, so the loop must not
    // leave its control flags raised.
    EXPECT_NE(Var("_break"), Value(true)) << c.name;
    EXPECT_NE(Var("_continue"), Value(true)) << c.name;
    EXPECT_EQ(Var("_is_returned"), Value(c.returned)) << c.name;
    // A loop left by ВОЗВРАТ keeps its variable.
    EXPECT_EQ(Var("x"), c.returned ? Value(2.0) : Value()) << c.name;
  }
}

// A break at b == 2 ends only the inner loop. Each outer pass therefore records a:1 and then the
// separator, giving s1:1|2:1|.
TEST_F(StatementTest, NestedLoopsBreakOnlyTheInnerOne) {
  context->SetVar("outer", Value(ValueList{Value(1.0), Value(2.0)}));
  context->SetVar("inner", Value(ValueList{Value(1.0), Value(2.0), Value(3.0)}));
  context->SetVar("seen", Value("s"));
  ASSERT_TRUE(Run({Loop("outer", "a",
                        {Loop("inner", "b", {If("b == 2", {Break()}), Calc("seen", "seen + a + ':' + b")}),
                         Calc("seen", "seen + '|'")})}));
  EXPECT_EQ(Var("seen"), Value("s1:1|2:1|"));
}

// An unknown statement in a loop body is recorded once per pass, so two passes give two entries,
// and the loop continues.
TEST_F(StatementTest, LoopReportsUnsupportedStatementsAndStopsAtErrors) {
  context->SetVar("list", Value(ValueList{Value(1.0), Value(2.0)}));
  ASSERT_TRUE(Run({Loop("list", "x", {Statement("НЕИЗВЕСТНО")})}));
  EXPECT_EQ(context->Errors(), (std::vector<std::string>{"Оператор НЕИЗВЕСТНО не поддерживается",
                                                          "Оператор НЕИЗВЕСТНО не поддерживается"}));
  // A raised error stops the loop at its first pass and is returned. x keeps that pass's value,
  // unlike after a normal end.
  auto failed = HandleLooppo(*context, Loop("list", "x", {Raise("'стоп ' + x")}));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "стоп 1");
  EXPECT_EQ(Var("x"), Value(1.0));
}

// A raised error ends the try list, its message is stored in the named variable, and the exception
// list runs and can read it.
TEST_F(StatementTest, TryTrapsTheFirstErrorAndRunsTheExceptionPart) {
  ASSERT_TRUE(Run({Try("err", {Calc("a", "1"), Raise("'Нет товара'"), Calc("b", "2")}, {Calc("handled", "err")})}));
  EXPECT_EQ(Var("a"), Value(1.0));
  EXPECT_FALSE(context->HasVar("b"));
  EXPECT_EQ(Var("err"), Value("Нет товара"));
  EXPECT_EQ(Var("handled"), Value("Нет товара"));

  // An unknown statement is no error to the try: the next statement runs and the exception list
  // does not.
  ASSERT_TRUE(Run({Try("", {Statement("НЕИЗВЕСТНО"), Calc("c", "3")}, {Calc("handled2", "1")})}));
  EXPECT_EQ(Var("c"), Value(3.0));
  EXPECT_FALSE(context->HasVar("handled2"));
  EXPECT_TRUE(context->Errors().empty());  // unsupported statements are skipped silently

  // An error raised by the exception list itself is the one HandleTry returns.
  auto rethrown = HandleTry(*context, Try("e", {Raise("'раз'")}, {Raise("'два'")}));
  ASSERT_FALSE(rethrown);
  EXPECT_EQ(rethrown.error().message, "два");
}

// The message is the expression's value. An unknown name, or a name holding null, falls back to
// the literal text.
TEST_F(StatementTest, ErrorUsesTheExpressionOrItsOwnText) {
  const std::pair<const char*, const char*> cases[] = {
      {"'Остаток: ' + 5", "Остаток: 5"},
      {"НетТакой", "НетТакой"},
      {"nothing", "nothing"},
  };
  context->SetVar("nothing", Value());
  for (const auto& [literal, message] : cases) {
    auto done = HandleError(*context, Raise(literal));
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message, message);
  }
}

// Return stores its value in _return and sets _is_returned, which also ends the lists that enclose
// it, whether an ЕСЛИ or a try.
TEST_F(StatementTest, ReturnSetsTheResultAndEndsTheList) {
  ASSERT_TRUE(Run({If("1", {Return("2 * 21")}), Calc("after", "1")}));
  EXPECT_EQ(Var("_return"), Value(42.0));
  EXPECT_EQ(Var("_is_returned"), Value(true));
  EXPECT_FALSE(context->HasVar("after"));
  // The flag is cleared by hand because it stays set in the context after the previous run.
  context->SetVar("_is_returned", Value(false));
  ASSERT_TRUE(Run({Try("", {Calc("a", "1"), Return("'из попытки'"), Calc("b", "1")}, {}), Calc("after", "1")}));
  EXPECT_EQ(Var("_return"), Value("из попытки"));
  EXPECT_FALSE(context->HasVar("b"));
  EXPECT_FALSE(context->HasVar("after"));
  // An empty expression returns the empty string.
  ASSERT_TRUE(HandleReturn(*context, Return("")));
  EXPECT_EQ(Var("_return"), Value(""));
  // With no literal, the returned expression is taken from the target slot.
  ASSERT_TRUE(HandleReturn(*context, Action("ВОЗВРАТ", "'запасной'", "", "")));
  EXPECT_EQ(Var("_return"), Value("запасной"));
}

// A non-boolean _is_returned is not a reported error but a thrown LogicFailure, even for a
// harmless statement list.
TEST_F(StatementTest, FlagsHoldingNoBooleanAreAFailure) {
  context->SetVar("_is_returned", Value("да"));
  EXPECT_THROW((void)Run({Calc("a", "1")}), LogicFailure);
}

// HandleOtvetit stores its target as the status text and its literal as the response body.
TEST_F(StatementTest, EndpointStatementsSetTheirVariables) {
  ASSERT_TRUE(HandleOtvetit(*context, Action("ACTION_RESPOND", "201", "", "{\"ok\":1}")));
  EXPECT_EQ(Var("_api_status"), Value("201"));
  EXPECT_EQ(Var("_api_response"), Value("{\"ok\":1}"));
  // Without request_body the target gets an empty record. When request_body is set, the target
  // gets the request text as it is, unparsed.
  ASSERT_TRUE(HandleVhodyaschiyJson(*context, Action("ACTION_INCOMING_JSON", "in", "", "")));
  EXPECT_EQ(Var("in"), Value(Record{}));
  context->SetVar("request_body", Value("{\"a\":1}"));
  ASSERT_TRUE(HandleVhodyaschiyJson(*context, Action("ACTION_INCOMING_JSON", "in", "", "")));
  EXPECT_EQ(Var("in"), Value("{\"a\":1}"));
  ASSERT_TRUE(HandleVars(*context, Statement("ПЕРЕМ")));
}

// Print evaluates its expression and logs an INFO line. Debug logs a pretty-printed JSON dump
// under a header naming the expression, and a name that resolves to nothing is dumped as its own
// text.
TEST_F(StatementTest, PrintAndDebugWriteTheirLines) {
  context->SetVar("data", Value(Record{{"a", Value(1.0)}, {"b", Value(ValueList{Value("x")})}}));
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(HandlePrint(*context, Statement("ВЫВЕСТИ", "\"Итого: \"+data.a")));
  ASSERT_TRUE(HandleDebug(*context, Statement("ОТЛАДКА", "data")));
  ASSERT_TRUE(HandleDebug(*context, Statement("ОТЛАДКА", "ПУСТАЯ_ЗАПИСЬ")));
  std::string out = ::testing::internal::GetCapturedStdout();
  // The \x1b[0m escape resets the terminal colour after the level tag.
  EXPECT_THAT(out, HasSubstr("INFO\x1b[0m] Итого: 1\n"));
  EXPECT_THAT(out, HasSubstr("DEBUG\x1b[0m] Дамп для 'data':\n{\n  \"a\": 1,\n  \"b\": [\n    \"x\"\n  ]\n}\n"));
  EXPECT_THAT(out, HasSubstr("Дамп для 'ПУСТАЯ_ЗАПИСЬ':\n\"ПУСТАЯ_ЗАПИСЬ\"\n"));
}

// --- procedures -----------------------------------------------------------------------

TEST_F(StatementTest, CallPassesArgumentsCutAtEveryComma) {
  // The procedure returns args, so _last_call_result shows exactly what the call passed.
  ASSERT_TRUE(GlobalRegistry().Register(Procedure("Эхо", {Return("args")})));
  context->SetVar("a", Value(1.0));
  // Arguments are split at every comma, quotes or not. a evaluates to 1, while the quoted x,y text
  // splits into two texts that keep their stray quotes.
  ASSERT_TRUE(HandleCall(*context, Call("Эхо", "a, 'x,y'")));
  EXPECT_EQ(Var("_last_call_result"), Value(ValueList{Value(1.0), Value("'x"), Value("y'")}));
  // A Процедура. prefix names the same procedure, and no arguments give an empty list.
  ASSERT_TRUE(HandleCall(*context, Call("Процедура.Эхо", "")));
  EXPECT_EQ(Var("_last_call_result"), Value(ValueList{}));
  // A call with an empty name still succeeds.
  EXPECT_TRUE(HandleCall(*context, Call("", "1")));
}

// Return ends a procedure body, so after never runs, and a body without return yields null.
TEST_F(StatementTest, ProcedureResultsAndErrors) {
  ASSERT_TRUE(GlobalRegistry().Register(Procedure("Ответ", {Return("2 * 21"), Calc("after", "1")})));
  ASSERT_TRUE(GlobalRegistry().Register(Procedure("Пусто", {Calc("a", "1")})));
  ASSERT_TRUE(GlobalRegistry().Register(Procedure("Странный", {Statement("НЕИЗВЕСТНО"), Calc("a", "1")})));
  ASSERT_TRUE(GlobalRegistry().Register(Procedure("Сбой", {Raise("'плохо'"), Calc("a", "1")})));
  ASSERT_TRUE(GlobalRegistry().Register(Procedure("Флаг", {Calc("_is_returned", "'да'")})));

  EXPECT_EQ(ExecuteProcedura("Ответ", {}), Value(42.0));
  EXPECT_EQ(ExecuteProcedura("Пусто", {}), Value());
  // Unknown statements gathered during a body become one error listing them. A raised error passes
  // through as it is, a missing procedure is reported by name, and a non-boolean flag becomes a
  // critical failure.
  const std::pair<const char*, const char*> failures[] = {
      {"Странный", "ошибки выполнения процедуры: [Оператор НЕИЗВЕСТНО не поддерживается]"},
      {"Сбой", "плохо"},
      {"Нет", "процедура Нет не найдена в реестре"},
      {"Флаг", "критический сбой в процедуре: переменная '_is_returned' должна быть логической, а содержит 'да'"},
  };
  for (const auto& [name, message] : failures) {
    auto result = ExecuteProcedura(name, {});
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error().message, message);
  }
}

TEST_F(StatementTest, RecursiveProceduresStopAtTheDepthLimit) {
  // The procedure calls itself with no exit, so only the depth limit of 64 ends the chain with an
  // error.
  ASSERT_TRUE(GlobalRegistry().Register(Procedure("Вглубь", {Call("Вглубь", "")})));
  auto result = ExecuteProcedura("Вглубь", {});
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error().message, HasSubstr("превышена допустимая глубина вложенных вызовов процедур (64)"));
  // The limit counts per thread and is released on the way out.
  ASSERT_TRUE(GlobalRegistry().Register(Procedure("Ответ", {Return("1")})));
  EXPECT_EQ(ExecuteProcedura("Ответ", {}), Value(1.0));
}

TEST_F(StatementTest, DeeplyNestedStatementListsAreRefused) {
  // Four statement lists per call (the body and three ЕСЛИ): the nesting limit comes before
  // the limit of procedure calls.
  ASSERT_TRUE(GlobalRegistry().Register(Procedure("Вглубь", {If("1", {If("1", {If("1", {Call("Вглубь", "")})})})})));
  auto done = Run({Call("Вглубь", "")});
  ASSERT_FALSE(done);
  EXPECT_THAT(done.error().message, HasSubstr("превышена допустимая глубина вложенности операторов"));
}

}  // namespace
}  // namespace vorn::test
