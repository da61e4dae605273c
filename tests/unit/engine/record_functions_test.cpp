// The built-in functions that read and write records, against a real database.
#include <gmock/gmock.h>

#include "database_fixture.h"
#include "engine/expression.h"
#include "engine/logic.h"

namespace vorn::test {
namespace {

using ::testing::HasSubstr;

// The three items get ids 1, 2 and 3 in this order, which the reads and the new id 4 below rely
// on.
class RecordFunctionTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    for (const char* name : {"Стол письменный", "Стул", "Стол обеденный"})
      MustSave("Номенклатура", {{"Наименование", Value(name)}});
  }
  // A failure is reported with its text, but an empty value is returned so the test can go on.
  Value Eval(const std::string& text) {
    auto value = evaluateMathExpression(*context, text);
    EXPECT_TRUE(value) << text << ": " << (value ? "" : value.error().message);
    return value.value_or(Value());
  }
  // Expects a failure and returns its message, or an empty string if the call succeeded.
  std::string EvalError(const std::string& text) {
    auto value = evaluateMathExpression(*context, text);
    EXPECT_FALSE(value) << text;
    return value ? "" : value.error().message;
  }
};

TEST_F(RecordFunctionTest, FindAndFindAllSearchRecords) {
  // The match ignores case and finds a part of the name. The first of the two tables saved is
  // returned.
  Value first = Eval("НАЙТИ(Номенклатура, 'стол')");
  ASSERT_TRUE(first.IsRecord());
  EXPECT_EQ(Get(first.AsRecord(), "Наименование"), Value("Стол письменный"));
  EXPECT_EQ(Get(first.AsRecord(), "_type"), Value("Номенклатура"));
  // No match: НАЙТИ gives an empty value, while НАЙТИ_ВСЕ gives an empty list.
  EXPECT_EQ(Eval("НАЙТИ(Номенклатура, 'шкаф')"), Value());
  Value all = Eval("НАЙТИ_ВСЕ(Номенклатура, 'Стол')");
  ASSERT_TRUE(all.IsList());
  EXPECT_EQ(all.AsList().size(), 2u);
  EXPECT_EQ(Eval("НАЙТИ_ВСЕ(Номенклатура, 'шкаф')"), Value(ValueList{}));
  EXPECT_THAT(EvalError("НАЙТИ(НетТаблицы, 'x')"), HasSubstr("ошибка поиска объекта 'НетТаблицы': "));
  EXPECT_THAT(EvalError("НАЙТИ_ВСЕ(НетТаблицы, 'x')"), HasSubstr("ошибка поиска объектов 'НетТаблицы': "));
}

TEST_F(RecordFunctionTest, ReadCreateAndSaveWorkTogether) {
  // The record read keeps _type, which a later ЗАПИСАТЬ needs to find its table.
  context->SetVar("Товар", Eval("ПРОЧИТАТЬ(Номенклатура, 2)"));
  EXPECT_EQ(Eval("Товар.Наименование"), Value("Стул"));
  EXPECT_EQ(Eval("Товар._type"), Value("Номенклатура"));
  EXPECT_THAT(EvalError("ПРОЧИТАТЬ(Номенклатура, 99)"),
              HasSubstr("ошибка чтения объекта 'Номенклатура' с ID 99: запись не найдена"));

  // A new record from СОЗДАТЬ, filled and saved: the id lands in the record.
  ASSERT_TRUE(HandleCalc(*context, Calc("Новый", "СОЗДАТЬ(Номенклатура)")));
  // A dotted target assigns one field of the record variable.
  ASSERT_TRUE(HandleCalc(*context, Calc("Новый.Наименование", "'Шкаф'")));
  EXPECT_EQ(Eval("ЗАПИСАТЬ(Новый)"), Value(true));
  // The fourth record saved, after the three from SetUp.
  EXPECT_EQ(Eval("Новый.id"), Value(int64_t{4}));
  EXPECT_EQ(Eval("Новый._type"), Value("Номенклатура"));
  EXPECT_EQ(Get(storage::GetByID("Номенклатура", Value(int64_t{4})).value(), "Наименование"), Value("Шкаф"));

  // Saving a changed record that was read updates it.
  ASSERT_TRUE(HandleCalc(*context, Calc("Товар.Наименование", "'Табурет'")));
  EXPECT_EQ(Eval("ЗАПИСАТЬ(Товар)"), Value(true));
  EXPECT_EQ(storage::GetSingleName("Номенклатура", Value(int64_t{2})), "Табурет");

  // A failing save leaves the record without its type.
  context->SetVar("Плохой", Value(Record{{"_type", Value("Номенклатура")}, {"НетКолонки", Value(1.0)}}));
  EXPECT_THAT(EvalError("ЗАПИСАТЬ(Плохой)"), HasSubstr("ошибка при сохранении объекта 'Номенклатура': "));
  EXPECT_FALSE(Var("Плохой").AsRecord().contains("_type"));
}

TEST_F(RecordFunctionTest, QueryRunsTheConfiguredSql) {
  // The SQL is written unquoted inside the call, with catalog names as table names.
  Value rows = Eval("ЗАПРОС(SELECT Наименование FROM Номенклатура WHERE id > 1 ORDER BY id)");
  EXPECT_EQ(ToText(rows), "[map[Наименование:Стул] map[Наименование:Стол обеденный]]");
  // The query text can also come from a variable.
  context->SetVar("ТекстЗапроса", Value("SELECT COUNT(*) AS n FROM Номенклатура"));
  EXPECT_EQ(ToText(Eval("ЗАПРОС(ТекстЗапроса)")), "[map[n:3]]");
  EXPECT_THAT(EvalError("ЗАПРОС(SELECT * FROM НетТаблицы)"), HasSubstr("ошибка выполнения SQL запроса: "));
}

TEST_F(RecordFunctionTest, EveryRunSeesTheSystemConstants) {
  // The saved record of this collection is readable as Константы without being loaded by the rule.
  Define({Object("СистемныеКонстанты", object_type::kCollection, {Field("ОсновнойСклад", data_type::kString)})});
  MustSave("СистемныеКонстанты", {{"ОсновнойСклад", Value("Центральный")}});
  ObjectMetadata document = Metadata("Поступление");
  document.Rules.push_back(Rule("ПРИ_СОХРАНЕНИИ", {Calc("data.Склад", "Константы.ОсновнойСклад")}));
  // ExecuteLogic fills this value in place.
  Value data(Record{});
  ASSERT_TRUE(ExecuteLogic("ПРИ_СОХРАНЕНИИ", data, document));
  EXPECT_EQ(Get(data.AsRecord(), "Склад"), Value("Центральный"));
}

}  // namespace
}  // namespace vorn::test
