/*
 * Checks how evaluateMathExpression turns a text into a Value, using a table of texts with
 * expected results plus focused tests for cutting call arguments, unknown and failing functions,
 * and nesting limits. ExpressionTest seeds the context with variables and registers an echo
 * function before every test. Its Eval helper reports any evaluation error as a test failure but
 * still returns a null Value, so the comparison after it can run. Texts the evaluator cannot read
 * as an expression are expected back unchanged as text. The last two tests check toFloat and
 * isTrue on single values and need no fixture.
 */
#include "engine/expression.h"

#include <cmath>

#include "logic_fixture.h"

namespace vorn::test {
namespace {

// Fixture over LogicTest, which supplies context. Every test starts from the same variables, so
// the expected values in the table depend on them.
class ExpressionTest : public LogicTest {
 protected:
  // The base SetUp runs first so that context exists before variables are set on it. data holds a
  // record whose Сумма is 150 and whose Товары is a row set; the dotted lookups in the table read
  // it.
  void SetUp() override {
    LogicTest::SetUp();
    context->SetVar("Сумма", Value(100.0));
    context->SetVar("Скидка", Value(10.0));
    context->SetVar("x", Value(10.0));
    context->SetVar("y", Value(4.0));
    context->SetVar("word", Value("abc"));
    context->SetVar("empty", Value(""));
    context->SetVar("nothing", Value());
    context->SetVar("Статус", Value("Проведен"));
    context->SetVar("data", Value(Record{{"Сумма", Value(150.0)}, {"Товары", Rows({{{"Сумма", Value(1.0)}}})}}));
    // Hands its arguments back, to show how a call's argument text is cut.
    GlobalRegistry().RegisterFunction("ЭХО", [](Context&, const std::vector<Value>& args) -> Result<Value> {
      return Value(ValueList(args.begin(), args.end()));
    });
  }
  // Returns the evaluated value. On error, the EXPECT records the text and message; the streamed
  // message is only built when the check fails, so error() is read only when there is an error. A
  // null Value is then returned so the caller's comparison still runs.
  Value Eval(const std::string& text) {
    auto value = evaluateMathExpression(*context, text);
    EXPECT_TRUE(value.has_value()) << text << ": " << value.error().message;
    return value ? *value : Value();
  }
};

// One table row: the text to evaluate and the Value it must equal. Value equality tells the number
// 20.0 apart from the text "20".
struct Case {
  const char* text;
  Value expected;
};

TEST_F(ExpressionTest, EvaluatesTheLanguageExamples) {
  // Since "*" splits first, "2 + 3 * 4" is (2 + 3) * 4 = 20 and "2 * 3 + 4" is 2 * (3 + 4) = 14.
  // Rows whose expected value equals their own text show input that came back unevaluated rather
  // than as an error.
  const Case cases[] = {
      // "*" binds loosest, then "+", "-", then the comparisons.
      {"2 + 3 * 4", Value(20.0)},
      {"2 * 3 + 4", Value(14.0)},
      // The first hyphen of "10 - 4 - 3" is at byte 3: no subtraction.
      {"10 - 4 - 3", Value("10 - 4 - 3")},
      // Chains associate to the right: 100 - (10 - 1).
      {"Сумма - Скидка - 1", Value(91.0)},
      {"'Итого: ' + 5", Value("Итого: 5")},
      {"'5' * 2", Value(10.0)},
      {"'a' + 'b'", Value("ab")},
      {"1000000 + 0", Value(1000000.0)},
      {"word * 2", Value("word * 2")},
      {"10 / 2", Value("10 / 2")},
      {"2024-01-31", Value("2024-01-31")},
      {"-5", Value(-5.0)},
      {"data.Сумма > 100", Value(true)},
      {"data . Сумма", Value(150.0)},
      {"a.b.c", Value("a.b.c")},
      {"НетТакой", Value("НетТакой")},
      {"nothing", Value()},
      {"Статус == Проведен", Value(true)},
      {"Статус != Проведен", Value(false)},
      {"1.0 == 1", Value(true)},
      {"abc == abc", Value(true)},
      {"abc < abd", Value(false)},
      {"ПУСТО(empty)", Value(true)},
      {"ПУСТО(word)", Value(false)},
      {"НЕ ПУСТО(empty)", Value("НЕ ПУСТО(empty)")},
      // A comparison whose side holds "*" still compares; one with "+" concatenates.
      {"x > y * 2", Value(true)},
      {"x > y + 2", Value("true2")},
      {"x >= 10", Value(true)},
      {"x <= 9", Value(false)},
      // Quoted stretches hide operators; the other quote is an ordinary character.
      {"'a*b'", Value("a*b")},
      {"\"it's\"", Value("it's")},
      {"\"x\" + 'y'", Value("xy")},
      {"''", Value("")},
      {"\u00a0 'a' \u3000", Value("a")},  // Unicode white space is trimmed
      // Numbers in the forms a number reader accepts, and texts that only look like numbers.
      {"0x1p-2", Value(0.25)},
      {"  12.5e1 ", Value(125.0)},
      {"1,5", Value("1,5")},
      {"1e400", Value("1e400")},
      // Parentheses do not group: "(2" and "3)" are texts.
      {"(2 + 3)", Value("(23)")},
      // A record entry reached through a call's result.
      {"СОЗДАТЬ_НЕТ(x).y", Value("СОЗДАТЬ_НЕТ(x).y")},
  };
  // Every case is evaluated even after one fails, and each failure message names the text and the
  // text form of what it gave.
  for (const auto& c : cases) {
    Value got = Eval(c.text);
    EXPECT_EQ(got, c.expected) << c.text << " gave " << ToText(got);
  }
}

// Adding 0 forces a number result. ToText prints 1000000 as 1e+06 but keeps 100000 as plain
// digits, so the switch to exponent form lies between those two magnitudes.
TEST_F(ExpressionTest, LargeRealsPrintInExponentForm) {
  EXPECT_EQ(ToText(Eval("1000000 + 0")), "1e+06");
  EXPECT_EQ(ToText(Eval("100000 + 0")), "100000");
}

// Arguments are cut at each comma outside quotes, with no regard for parentheses, so the inner
// ЭХО(b, c) becomes the texts "ЭХО(b" and "c)". A leading empty piece is kept as an empty text, a
// trailing piece after the last comma is dropped, and "()" gives no arguments. The unquoted 2
// arrives as the number 2.0.
TEST_F(ExpressionTest, CallArgumentsAreCutAtEveryCommaOutsideQuotes) {
  EXPECT_EQ(Eval("ЭХО(a, ЭХО(b, c))"), Value(ValueList{Value("a"), Value("ЭХО(b"), Value("c)")}));
  EXPECT_EQ(Eval("ЭХО('x, y', 2)"), Value(ValueList{Value("x, y"), Value(2.0)}));
  EXPECT_EQ(Eval("ЭХО(,a)"), Value(ValueList{Value(""), Value("a")}));
  EXPECT_EQ(Eval("ЭХО(a,)"), Value(ValueList{Value("a")}));
  EXPECT_EQ(Eval("ЭХО()"), Value(ValueList{}));
  // ЗАПРОС gets its text unevaluated, quotes and commas included.
  GlobalRegistry().RegisterFunction("ЗАПРОС", [](Context&, const std::vector<Value>& args) -> Result<Value> {
    return Value(ValueList(args.begin(), args.end()));
  });
  // The single expected text shows the argument was not cut at "a, b" and the quotes around x were
  // kept, unlike the quoted 'x, y' case above, where the quotes are stripped.
  EXPECT_EQ(Eval("ЗАПРОС(SELECT a, b FROM t WHERE c = 'x')"),
            Value(ValueList{Value("SELECT a, b FROM t WHERE c = 'x'")}));
}

// The counter, captured by reference, shows whether an argument actually ran as a call,
// independently of the text the evaluator returns.
TEST_F(ExpressionTest, UnknownFunctionLeavesTheWholeTextAfterEvaluatingItsArguments) {
  int calls = 0;
  GlobalRegistry().RegisterFunction("СЧЁТ", [&](Context&, const std::vector<Value>&) -> Result<Value> {
    ++calls;
    return Value(1.0);
  });
  EXPECT_EQ(Eval("f(a, СЧЁТ(1, 2))"), Value("f(a, СЧЁТ(1, 2))"));
  EXPECT_EQ(calls, 0);  // "СЧЁТ(1" is no call: the cut split it
  // A single-argument call survives the cut whole, so it runs once even though the unknown f still
  // makes the result the whole text.
  EXPECT_EQ(Eval("f(СЧЁТ(1))"), Value("f(СЧЁТ(1))"));
  EXPECT_EQ(calls, 1);
}

// A function's error stops the whole evaluation and its message comes back unchanged, even inside
// "1 + ...". Registering an empty FunctionFunc makes the call fail with the platform message about
// a wrong signature instead of invoking it.
TEST_F(ExpressionTest, FunctionErrorsSurfaceAndEmptyFunctionsAreReported) {
  GlobalRegistry().RegisterFunction("СБОЙ", [](Context&, const std::vector<Value>&) -> Result<Value> {
    return Fail("сбой функции");
  });
  auto failed = evaluateMathExpression(*context, "1 + СБОЙ()");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "сбой функции");
  GlobalRegistry().RegisterFunction("ПУСТАЯ", FunctionFunc());
  auto wrong = evaluateMathExpression(*context, "ПУСТАЯ(1)");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message, "ошибка платформы: функция 'ПУСТАЯ' имеет неверную сигнатуру");
}

// A chain of 300 additions stays within the limit and sums to 301 (1 plus 300 ones), while 5000
// additions exceed it. Only a substring of the error message is checked.
TEST_F(ExpressionTest, DeepTextsAreRefusedInsteadOfExhaustingTheStack) {
  std::string chain = "1";
  for (int i = 0; i < 300; ++i) chain += " + 1";
  EXPECT_EQ(Eval(chain), Value(301.0));
  std::string deep = "1";
  for (int i = 0; i < 5000; ++i) deep += "+1";
  auto refused = evaluateMathExpression(*context, deep);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("превышена глубина вложенности"), std::string::npos);
  // The text is 5000 "ПУСТО(" openings followed by 5000 closing parentheses.
  std::string calls;
  for (int i = 0; i < 5000; ++i) calls += "ПУСТО(";
  calls += std::string(5000, ')');
  // Arguments that nest too deep evaluate to null; the call itself still answers.
  EXPECT_TRUE(evaluateMathExpression(*context, calls).has_value());
}

// toFloat reads numbers and texts that a strict number reader accepts whole. An int64 7 gives 7.0,
// and "nan" and "-Infinity" are read. A leading space, "+" before nan, and hexadecimal without a
// binary exponent are refused. Null, empty text, "<nil>", booleans and records give no number.
TEST(ToFloat, ReadsNumbersAndNumericTexts) {
  EXPECT_EQ(toFloat(Value()), std::nullopt);
  EXPECT_EQ(toFloat(Value("")), std::nullopt);
  EXPECT_EQ(toFloat(Value("<nil>")), std::nullopt);
  EXPECT_EQ(toFloat(Value(true)), std::nullopt);
  EXPECT_EQ(toFloat(Value("12")), 12.0);
  EXPECT_EQ(toFloat(Value(int64_t{7})), 7.0);
  EXPECT_EQ(toFloat(Value(" 3")), std::nullopt);
  EXPECT_EQ(toFloat(Value(Record{})), std::nullopt);
  EXPECT_TRUE(std::isinf(*toFloat(Value("-Infinity"))));
  EXPECT_TRUE(std::isnan(*toFloat(Value("nan"))));
  EXPECT_EQ(toFloat(Value("+nan")), std::nullopt);
  EXPECT_EQ(toFloat(Value("0x10")), std::nullopt);  // hexadecimal needs its exponent
}

// False only for null, empty text, the exact texts "0", "false" and "ЛОЖЬ", the boolean false, and
// zero numbers. Matching is case-sensitive, so "False" is true, as are "Нет" and empty records and
// lists.
TEST(IsTrue, FollowsTheConditionTable) {
  const std::pair<Value, bool> cases[] = {
      {Value(), false},          {Value(""), false},       {Value("0"), false},   {Value("false"), false},
      {Value("ЛОЖЬ"), false},    {Value("Нет"), true},     {Value("False"), true}, {Value(false), false},
      {Value(true), true},       {Value(0.0), false},      {Value(int64_t{0}), false}, {Value(0.5), true},
      {Value(Record{}), true},   {Value(ValueList{}), true},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(isTrue(value), expected) << ToText(value);
}

}  // namespace
}  // namespace vorn::test
