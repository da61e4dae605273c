// The list of a user whose role restricts the rows: the columns of the row conditions are
// indexed at start-up, so its count and its page are read along that index, and the
// indexes follow the configuration from one start to the next.
#include <optional>

#include "app/startup.h"
#include "http/web_fixture.h"
#include "metadata/registry.h"
#include "storage/storage.h"
#include "web/sessions.h"

namespace vorn::test {
namespace {

std::string Configuration(const std::string& condition) {
  return R"(
РОЛЬ Менеджер
    ДОСТУП Заказ ЧТЕНИЕ
    ОГРАНИЧЕНИЕ_ДОСТУПА Заказ ГДЕ )" +
         condition + R"(
КОНЕЦ_РОЛИ
ПОЛЬЗОВАТЕЛЬ manager
    ПОЛНОЕ_ИМЯ 'Смирнов'
    РОЛЬ Менеджер
    ПАРОЛЬ 'manager-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ
ПОЛЬЗОВАТЕЛЬ petrov
    ПОЛНОЕ_ИМЯ 'Петров'
    РОЛЬ Менеджер
    ПАРОЛЬ 'petrov-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ
КОЛЛЕКЦИЯ Сотрудники
    ПОЛЕ Наименование СТРОКА
КОНЕЦ
ДОКУМЕНТ Заказ
    ПОЛЕ Дата ДАТАВРЕМЯ
    ПОЛЕ Менеджер ВЫБОР Сотрудники
    ПОЛЕ Автор СТРОКА
КОНЕЦ
)";
}

class RestrictedListTest : public WebTest {
 protected:
  void TearDown() override {
    engine_.reset();
    storage::Disconnect();
    GlobalRegistry().Clear();
    WebTest::TearDown();
  }

  // A start of the program over the working folder with `config`: the folder prepared,
  // the database opened, the configuration loaded and the engine run.
  void Start(const std::string& config) {
    engine_.reset();
    storage::Disconnect();
    GlobalRegistry().Clear();
    testing::internal::CaptureStdout();
    app::PrepareEnvironment(dir->path());
    WriteFile(dir->path() / "dsl_scripts" / "main.vorn", config);
    app::RegisterComponents(GlobalRegistry());
    GlobalRegistry().RegisterStorage(std::make_shared<storage::SqliteStorage>());
    const bool opened = app::OpenDatabase(dir->path());
    engine_.emplace(NewEngine(GlobalRegistry()));
    const bool loaded = opened && app::LoadConfiguration(*engine_, dir->path());
    start_log_ = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded) << start_log_;
  }

  // The statement the list page read its rows with, as it logged it, and the page.
  std::string ListStatement(std::string* page = nullptr, const std::string& login = "manager") {
    auto session = web::Sessions().CreateSession(login);
    EXPECT_TRUE(session);
    testing::internal::CaptureStdout();
    auto answer = Client().Get("/list/%D0%97%D0%B0%D0%BA%D0%B0%D0%B7", WithSession(session.value_or("")));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(answer && answer->status == 200);
    if (page && answer) *page = answer->body;
    const std::string marker = "[RLS DEBUG] Выполняем SQL списка: ";
    size_t at = log.find(marker);
    if (at == std::string::npos) return "";
    at += marker.size();
    return log.substr(at, log.find('\n', at) - at);
  }

  // The count over the same condition as the page's statement.
  static std::string CountStatement(const std::string& page) {
    size_t where = page.find(" WHERE ");
    size_t order = page.find(" ORDER BY ");
    return R"(SELECT COUNT(*) AS cnt FROM "Заказ")" + page.substr(where, order - where);
  }

  static std::string Plan(const std::string& sql) {
    auto rows = storage::QueryRaw("EXPLAIN QUERY PLAN " + sql);
    EXPECT_TRUE(rows) << rows.error().message;
    std::string plan;
    for (const auto& row : rows.value_or(std::vector<Record>{})) plan += ToText(Get(row, "detail")) + "\n";
    return plan;
  }

  static std::vector<std::string> ConditionIndexes() {
    std::vector<std::string> names;
    auto rows = storage::QueryRaw(
        R"(SELECT name || ' ' || (SELECT group_concat(name, ',') FROM pragma_index_info(m.name)) AS i )"
        R"(FROM sqlite_master m WHERE type = 'index' AND name LIKE 'Заказ#condition:%' ORDER BY name)");
    for (const auto& row : rows.value_or(std::vector<Record>{})) names.push_back(ToText(Get(row, "i")));
    return names;
  }

  std::string start_log_;

 private:
  std::optional<Engine> engine_;
};

TEST_F(RestrictedListTest, CountAndPageOfARestrictedListUseTheConditionsIndex) {
  Start(Configuration("Менеджер = ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()"));
  EXPECT_EQ(ConditionIndexes(), std::vector<std::string>{"Заказ#condition:Менеджер Менеджер,Дата"});
  ASSERT_TRUE(storage::Save("Сотрудники", {{"Наименование", Value("Смирнов")}}));
  ASSERT_TRUE(storage::Save("Сотрудники", {{"Наименование", Value("Петров")}}));
  for (int i = 0; i < 30; ++i)
    ASSERT_TRUE(storage::Save("Заказ", {{"Дата", Value("2025-12-" + std::to_string(10 + i % 10) + " 10:00:00")},
                                         {"Менеджер", Value(int64_t{i % 3 == 0 ? 1 : 2})}}));
  std::string page;
  const std::string statement = ListStatement(&page);
  ASSERT_NE(statement, "");
  EXPECT_NE(Plan(statement).find("USING INDEX Заказ#condition:Менеджер (Менеджер=?)"), std::string::npos)
      << statement << "\n" << Plan(statement);
  const std::string count = CountStatement(statement);
  EXPECT_NE(Plan(count).find("USING COVERING INDEX Заказ#condition:Менеджер (Менеджер=?)"), std::string::npos)
      << count << "\n" << Plan(count);
  // The restricted list still shows exactly the manager's ten orders.
  auto counted = storage::QueryRaw(count);
  ASSERT_TRUE(counted && counted->size() == 1);
  EXPECT_EQ(ToText(Get(counted->front(), "cnt")), "10");
  EXPECT_NE(page.find("Страница 1 из 1"), std::string::npos);
}

// The totals of restricted lists are remembered per user's condition: each user sees the
// number of their own rows, also when it was counted before, and a write counts again.
TEST_F(RestrictedListTest, EachUserSeesTheTotalOfTheirOwnRows) {
  Start(Configuration("Менеджер = ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()"));
  ASSERT_TRUE(storage::Save("Сотрудники", {{"Наименование", Value("Смирнов")}}));
  ASSERT_TRUE(storage::Save("Сотрудники", {{"Наименование", Value("Петров")}}));
  for (int i = 0; i < 50; ++i)
    ASSERT_TRUE(storage::Save("Заказ", {{"Дата", Value("2025-12-10 10:00:00")}, {"Менеджер", Value(int64_t{i % 3 == 0 ? 1 : 2})}}));
  auto pages = [&](const std::string& login) {
    std::string page;
    ListStatement(&page, login);
    const std::string marker = "Страница 1 из ";
    size_t at = page.find(marker);
    return at == std::string::npos ? std::string("?") : page.substr(at + marker.size(), 1);
  };
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(pages("manager"), "1") << pass;  // 17 orders
    EXPECT_EQ(pages("petrov"), "2") << pass;   // 33 orders
  }
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(storage::Save("Заказ", {{"Дата", Value("2025-12-11 10:00:00")}, {"Менеджер", Value(int64_t{1})}}));
  EXPECT_EQ(pages("manager"), "2");
  EXPECT_EQ(pages("petrov"), "2");
}

// The condition is read from the configuration at every request, so an edit restricts the
// list at once; its new column gets its index at the next start, where the index of the
// column no longer named is dropped. A condition over columns the table lacks, or
// comparing nothing, makes no index and does not stop the start.
TEST_F(RestrictedListTest, IndexesFollowTheConditionsFromOneStartToTheNext) {
  Start(Configuration("Менеджер = ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()"));
  ASSERT_TRUE(storage::Save("Заказ", {{"Дата", Value("2025-12-10 10:00:00")}, {"Автор", Value("manager")}}));

  WriteFile(dir->path() / "dsl_scripts" / "main.vorn", Configuration("Автор = ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()"));
  std::string statement = ListStatement();
  EXPECT_NE(statement.find("Автор IN ("), std::string::npos) << "the edit did not count at once: " << statement;
  auto rows = storage::QueryRaw(statement);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 1u);

  Start(Configuration("Автор = ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()"));
  EXPECT_EQ(ConditionIndexes(), std::vector<std::string>{"Заказ#condition:Автор Автор,Дата"});
  statement = ListStatement();
  EXPECT_NE(Plan(statement).find("Заказ#condition:Автор"), std::string::npos) << Plan(statement);

  for (const char* condition : {"НетТакойКолонки = 1", "Автор LIKE 'м%'", "Автор = 'x' OR \"Менеджер\" IN ('a')"}) {
    Start(Configuration(condition));
    EXPECT_EQ(start_log_.find("индекс"), std::string::npos) << condition << "\n" << start_log_;
  }
  EXPECT_EQ(ConditionIndexes(),
            (std::vector<std::string>{"Заказ#condition:Автор Автор,Дата", "Заказ#condition:Менеджер Менеджер,Дата"}));
  Start(Configuration("НетТакойКолонки = 1"));
  EXPECT_EQ(ConditionIndexes(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vorn::test
