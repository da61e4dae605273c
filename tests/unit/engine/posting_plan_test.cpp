// What posting writes, row by row and log line by log line, for mappings of every kind, through
// the plan a registered document's rules are worked out into once, and again after the
// configuration is edited.
#include <gmock/gmock.h>

#include <sstream>

#include <fmt/format.h>

#include "database_fixture.h"
#include "engine/posting.h"

namespace vorn::test {
namespace {

// Each test starts with one warehouse, one product whose name holds both kinds of quote, and one
// supplier saved in the database; their ids are the reference values of the posted documents.
class PostingPlanTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    store = MustSave("Склады", {{"Наименование", Value("Основной")}});
    quoted = MustSave("Номенклатура", {{"Наименование", Value(R"(Стол "Люкс" 'А')")}});
    supplier = MustSave("Контрагенты", {{"Наименование", Value("ООО Ромашка")}});
  }

  // Replaces the configuration with the model whose document «Поступление» posts by `rules`,
  // as a reload of an edited configuration does.
  void Configure(std::vector<MovementMetadata> rules) {
    auto model = Model();
    for (auto& object : model)
      if (object.Name == "Поступление") object.Movements = std::move(rules);
    // The registry is emptied and the whole model defined again, the way an edited configuration
    // is reloaded, so the next posting sees the new rules.
    GlobalRegistry().Clear();
    Define(model);
  }

  // Posts `data` as the registered «Поступление» (as a form's request does); the posting's
  // lines that show a movement written or a balance checked.
  std::vector<std::string> Post(const Record& data) {
    ::testing::internal::CaptureStdout();
    // The capture covers only this posting, so the kept lines are its own; only lines with the
    // movement marker or the balance-check marker are returned.
    auto posted = ExecutePosting(data, *GlobalRegistry().Find("Поступление"));
    std::istringstream output(::testing::internal::GetCapturedStdout());
    // A failed posting fails the test, but its captured lines are still returned.
    EXPECT_TRUE(posted) << (posted ? "" : posted.error().message);
    std::vector<std::string> lines;
    for (std::string line; std::getline(output, line);)
      if (line.starts_with("[Engine] -> ") || line.starts_with("[Engine] Проверка")) lines.push_back(line);
    return lines;
  }

  Record Document(int64_t id, Value date, std::vector<Record> lines) const {
    // Номер is the id padded to six digits, as in «Поступление № 000001 от …»; Склад and Поставщик
    // hold the ids of the records saved in SetUp.
    return {{"id", Value(id)},       {"Номер", Value(fmt::format("{:06}", id))}, {"Дата", std::move(date)},
            {"Склад", Value(store)}, {"Поставщик", Value(supplier)},            {"Сумма", Value(1500.0)},
            {"Товары", Rows(std::move(lines))}};
  }

  // The rows of a register's table written by document `id`, each as «column=type:value;» in
  // the order of `columns`.
  static std::vector<std::string> Written(const std::string& table, int64_t id, const std::vector<std::string>& columns) {
    std::string select;
    for (size_t i = 0; i < columns.size(); ++i)
      select += fmt::format("{}typeof(\"{}\") || ':' || COALESCE(\"{}\", '') AS c{}", i ? ", " : "", columns[i], columns[i], i);
    std::vector<std::string> rows;
    // Rows are read in the order they were inserted, which is the order the expected rows are
    // listed in.
    for (const auto& row : Select(fmt::format("SELECT {} FROM \"{}\" WHERE parent_id = {} ORDER BY id", select, table, id))) {
      std::string text;
      for (size_t i = 0; i < columns.size(); ++i) text += columns[i] + "=" + ToText(Get(row, fmt::format("c{}", i))) + ";";
      rows.push_back(text);
    }
    return rows;
  }

  int64_t store = 0, quoted = 0, supplier = 0;
};

struct PlanCase {
  const char* name;
  std::map<std::string, std::string> mappings;  // of a receipt into the stock register
  // A null date leaves Дата null and ends the Документ text right after «от ».
  Value date;
  std::vector<Record> lines;
  std::vector<std::string> rows;  // Товар, Количество, Комментарий, Цена, Дата, Документ
  std::vector<std::string> log;
};

TEST_F(PostingPlanTest, RowsAndLogLinesOfEveryKindOfMappedValue) {
  // _type is 1 for every ПРИХОД row here; the second test shows 0 for the accounting register and
  // −1 for РАСХОД.
  const std::vector<std::string> columns = {"Документ", "Дата", "Комментарий", "Количество", "Товар", "Цена", "_type"};
  // In each logged map the keys are sorted by byte, so Latin capitals come before _type, which
  // comes before lowercase and Cyrillic keys. A reference id is written as the record's name, a
  // constant «12,5» as the real 12.5, and a quoted constant without its outer quotes; Документ
  // drops the seconds of the date.
  const PlanCase cases[] = {
      {"a reference, a number, a quoted text, a number constant",
       {{"Склад", "Склад"}, {"Товар", "Товары.Товар"}, {"Количество", "Товары.Количество"},
        {"Комментарий", "'с \"кавычками\"'"}, {"Цена", "12,5"}},
       Value("2024-05-01 10:30:00"),
       {{{"Товар", Value(int64_t{1})}, {"Количество", Value(2.0)}}},
       {R"(Документ=text:Поступление № 000001 от 2024-05-01 10:30;Дата=text:2024-05-01 10:30:00;)"
        R"(Комментарий=text:с "кавычками";Количество=real:2.0;Товар=text:Стол "Люкс" 'А';Цена=real:12.5;_type=integer:1;)"},
       {R"([Engine] -> Сохранение движения в ОстаткиТоваров. Данные для записи: map[_type:1 parent_id:1 )"
        R"(parent_type:Поступление Дата:2024-05-01 10:30:00 Документ:Поступление № 000001 от 2024-05-01 10:30 )"
        R"(Количество:2 Комментарий:с "кавычками" Склад:Основной Товар:Стол "Люкс" 'А' Цена:12.5])"}},
      {"a missing reference, an empty text, a null, a boolean, an integer, no date",
       {{"Склад", "Склад"}, {"Товар", "Товары.Товар"}, {"Количество", "Товары.Количество"},
        {"Комментарий", "Товары.Пометка"}, {"Цена", "Товары.Цена"}},
       Value(),
       {{{"Товар", Value(int64_t{999})}, {"Количество", Value(int64_t{3})}, {"Пометка", Value("")}},
        {{"Товар", Value("")}, {"Количество", Value(true)}, {"Цена", Value(int64_t{7})}}},
       {"Документ=text:Поступление № 000002 от ;Дата=null:;Комментарий=text:;Количество=real:3.0;Товар=text:999;"
        "Цена=null:;_type=integer:1;",
        "Документ=text:Поступление № 000002 от ;Дата=null:;Комментарий=null:;Количество=real:1.0;Товар=text:;"
        "Цена=real:7.0;_type=integer:1;"},
       {"[Engine] -> Сохранение движения в ОстаткиТоваров. Данные для записи: map[_type:1 parent_id:2 "
        "parent_type:Поступление Документ:Поступление № 000002 от  Количество:3 Комментарий: Склад:Основной Товар:999 "
        "Цена:<nil>]",
        "[Engine] -> Сохранение движения в ОстаткиТоваров. Данные для записи: map[_type:1 parent_id:2 "
        "parent_type:Поступление Документ:Поступление № 000002 от  Количество:true Комментарий:<nil> "
        "Склад:Основной Товар: Цена:7]"}},
      {"a mapped key in another letter case replaces the fixed column; an unquoted constant",
       {{"PARENT_TYPE", "Поступление"}, {"Товар", "ПростоТекст"}, {"Количество", "1"}},
       Value("2024-05-02"),
       {},
       {"Документ=text:Поступление № 000003 от 2024-05-02;Дата=text:2024-05-02;Комментарий=null:;Количество=real:1.0;"
        "Товар=text:ПростоТекст;Цена=null:;_type=integer:1;"},
       {"[Engine] -> Сохранение движения в ОстаткиТоваров. Данные для записи: map[PARENT_TYPE:Поступление _type:1 "
        "parent_id:3 Дата:2024-05-02 Документ:Поступление № 000003 от 2024-05-02 Количество:1 Товар:ПростоТекст]"}},
  };
  int64_t id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MovementMetadata rule = Movement("ОстаткиТоваров", "ПРИХОД", c.mappings);
    // Only a case with lines posts from the Товары table part, one row per line.
    if (!c.lines.empty()) rule.TablePart = "Товары";
    Configure({rule});
    // Each case posts under a new id, so Written sees only that case's rows.
    ++id;
    // The first posting makes the plan, the second (a re-posting) uses it: both write alike.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(Post(Document(id, c.date, c.lines)), c.log);
      // The second round must not double the rows, so re-posting a document replaces the movements
      // it wrote before.
      EXPECT_EQ(Written("Журнал_ОстаткиТоваров", id, columns), c.rows);
    }
  }
}

TEST_F(PostingPlanTest, SeveralRegistersAndABalanceCheckedAsBefore) {
  // The accounting rule's mapped Debit_Acc «'10'» takes the place of the 41 named in the
  // movement's text, while credit_acc keeps the 60.
  Configure({Movement("ОстаткиТоваров", "ПРИХОД",
                      {{"Склад", "Склад"}, {"Товар", "Товары.Товар"}, {"Количество", "Товары.Количество"}}),
             Movement("Хозрасчетный", "Дебет 41 Кредит 60",
                      {{"Сумма", "Сумма"}, {"СубконтоДт1", "Поставщик"}, {"Debit_Acc", "'10'"}})});
  const std::vector<std::string> log = {
      "[Engine] -> Сохранение движения в ОстаткиТоваров. Данные для записи: map[_type:1 parent_id:1 "
      "parent_type:Поступление Дата:2024-05-01 10:30:00 Документ:Поступление № 000001 от 2024-05-01 10:30 "
      "Количество:4 Склад:Основной Товар:Стол \"Люкс\" 'А']",
      "[Engine] -> Сохранение движения в Хозрасчетный. Данные для записи: map[Debit_Acc:10 _type:0 credit_acc:60 "
      "parent_id:1 parent_type:Поступление Дата:2024-05-01 10:30:00 Документ:Поступление № 000001 от 2024-05-01 10:30 "
      "СубконтоДт1:ООО Ромашка Сумма:1500]"};
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Post(Document(1, Value("2024-05-01 10:30:00"), {{{"Товар", Value(quoted)}, {"Количество", Value(4.0)}}})),
              log);
    // The column is read as debit_acc although the mapping spells Debit_Acc, since SQLite column
    // names ignore letter case.
    EXPECT_EQ(Written("Журнал_Хозрасчетный", 1, {"debit_acc", "credit_acc", "Сумма", "СубконтоДт1", "_type"}),
              (std::vector<std::string>{"debit_acc=text:10;credit_acc=text:60;Сумма=real:1500.0;СубконтоДт1=text:ООО Ромашка;_type=integer:0;"}));
  }
  // An outflow into the register under balance control: the check's line and its refusal.
  Configure({Movement("ОстаткиТоваров", "РАСХОД",
                      {{"Склад", "Склад"}, {"Товар", "Товары.Товар"}, {"Количество", "Товары.Количество"}})});
  // The outflow of 3 is checked against the 4 received by document 1 and allowed; the check's line
  // comes before the movement's, and _type is −1.
  EXPECT_EQ(Post(Document(2, Value("2024-05-01 11:00:00"), {{{"Товар", Value(quoted)}, {"Количество", Value(3.0)}}})),
            (std::vector<std::string>{
                "[Engine] Проверка остатков 'ОстаткиТоваров' (Ресурс: Количество). Требуется: 3, Имеется: 4. "
                "Измерения: map[Склад:Основной Товар:Стол \"Люкс\" 'А']",
                "[Engine] -> Сохранение движения в ОстаткиТоваров. Данные для записи: map[_type:-1 parent_id:2 "
                "parent_type:Поступление Дата:2024-05-01 11:00:00 Документ:Поступление № 000002 от 2024-05-01 11:00 "
                "Количество:3 Склад:Основной Товар:Стол \"Люкс\" 'А']"}));
  ::testing::internal::CaptureStdout();
  // Document 3 asks for 2 when only 4 − 3 = 1 is left, so the posting is refused; its captured
  // output is discarded.
  auto refused = ExecutePosting(Document(3, Value("2024-05-01 12:00:00"), {{{"Товар", Value(quoted)}, {"Количество", Value(2.0)}}}),
                                *GlobalRegistry().Find("Поступление"));
  ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "Недостаточно остатка 'Стол \"Люкс\" 'А'' на складе: имеется 1, требуется 2, не хватает 1");
}

TEST_F(PostingPlanTest, AnEditedRuleTakesEffectAtTheNextPosting) {
  // Two versions of the same receipt rule that differ only in the constant Комментарий.
  auto rule = [](const char* comment) {
    return Movement("ОстаткиТоваров", "ПРИХОД",
                    {{"Склад", "Склад"}, {"Товар", "Товары.Товар"}, {"Количество", "Товары.Количество"},
                     {"Комментарий", comment}});
  };
  const Record data = Document(1, Value("2024-05-01 10:30:00"), {{{"Товар", Value(quoted)}, {"Количество", Value(1.0)}}});
  Configure({rule("'до правки'")});
  Post(data);
  // Document 1 has been posted under the first version of the rule.
  EXPECT_EQ(Written("Журнал_ОстаткиТоваров", 1, {"Комментарий"}), std::vector<std::string>{"Комментарий=text:до правки;"});
  Configure({rule("'после правки'")});
  Post(data);
  // Re-posting the same document after the edit writes the new comment in place of the old row.
  EXPECT_EQ(Written("Журнал_ОстаткиТоваров", 1, {"Комментарий"}), std::vector<std::string>{"Комментарий=text:после правки;"});
  // A register no longer under balance control is not checked any more.
  auto model = Model();
  for (auto& object : model) {
    // With ForbiddenNegative off, an outflow of 5 goes through although only 1 was received, and
    // only the movement's line is logged, without a check line.
    if (object.Name == "ОстаткиТоваров") object.ForbiddenNegative = false;
    if (object.Name == "Поступление")
      object.Movements = {Movement("ОстаткиТоваров", "РАСХОД",
                                   {{"Склад", "Склад"}, {"Товар", "Товары.Товар"}, {"Количество", "Товары.Количество"}})};
  }
  GlobalRegistry().Clear();
  Define(model);
  const Record more = Document(2, Value("2024-05-01 11:00:00"), {{{"Товар", Value(quoted)}, {"Количество", Value(5.0)}}});
  const auto lines = Post(more);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], ::testing::StartsWith("[Engine] -> Сохранение движения"));
}

}  // namespace
}  // namespace vorn::test
