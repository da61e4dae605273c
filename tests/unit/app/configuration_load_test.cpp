// The configuration parser registered at initialisation, reached through LoadFile.
#include <gmock/gmock.h>

#include <chrono>
#include <thread>

#include "app/startup.h"
#include "core/utf8_path.h"
#include "storage/storage.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

// A working folder under `dir` holding `config`, with the process-wide registry and the
// storage service ready and the database open, as the start-up leaves them before the load.
void PrepareStart(const test::TempDir& dir, const std::string& config) {
  app::PrepareEnvironment(dir.path());
  test::WriteFile(dir / "dsl_scripts/main.vorn", config);
  app::RegisterComponents(GlobalRegistry());
  GlobalRegistry().RegisterStorage(std::make_shared<storage::SqliteStorage>());
  ASSERT_TRUE(app::OpenDatabase(dir.path()));
}

TEST(ConfigurationLoad, SyntaxErrorIsListedAndStartsLimitedMode) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "dsl_scripts");
  test::WriteFile(dir / "dsl_scripts/main.vorn",
                  "КОЛЛЕКЦИЯ Товары\n    ПОЛЕ Наименование СТРОКА\nКОНЕЦ\nПОДСИСТЕМА 'Склад'\nКОНЕЦ\n");
  Registry registry;
  app::RegisterComponents(registry);
  Engine engine = NewEngine(registry);
  testing::internal::CaptureStdout();
  bool loaded = app::LoadConfiguration(engine, dir.path());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(loaded);
  EXPECT_NE(out.find("  - строка 4: ожидался токен 4, получен 5 (Склад)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ограниченном режиме"), std::string::npos) << out;
  // What was read before and after the error stays registered.
  EXPECT_TRUE(registry.Get("Товары").second);
}

TEST(ConfigurationLoad, CleanConfigurationLoads) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "dsl_scripts");
  test::WriteFile(dir / "dsl_scripts/main.vorn", "ПОЛЬЗОВАТЕЛЬ admin\nРОЛЬ Администратор\nКОНЕЦ_ПОЛЬЗОВАТЕЛЯ\n");
  Registry registry;
  app::RegisterComponents(registry);
  Engine engine = NewEngine(registry);
  testing::internal::CaptureStdout();
  auto loaded = engine.LoadFile(Utf8FromPath(dir / "dsl_scripts/main.vorn"));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(loaded) << out;
  EXPECT_EQ(registry.GetUser("admin").first.Role, "Администратор");
}

// After a clean load the engine's scheduler runs the configured schedule: its procedure
// writes records until the engine is dropped.
TEST(ConfigurationLoad, ScheduledProcedureRunsAfterTheLoad) {
  test::TempDir dir;
  testing::internal::CaptureStdout();
  PrepareStart(dir, "КОЛЛЕКЦИЯ Отметки\n    ПОЛЕ Наименование СТРОКА\nКОНЕЦ\n"
                    "ПРОЦЕДУРА Отметить\n    ВЫЧИСЛИТЬ Новая = СОЗДАТЬ(Отметки)\n    ВЫЧИСЛИТЬ ok = ЗАПИСАТЬ(Новая)\nКОНЕЦ\n"
                    "РАСПИСАНИЕ Частое\n    КРОН '@every 100ms'\n    ВЫЗВАТЬ Отметить()\nКОНЕЦ_РАСПИСАНИЯ\n");
  auto marks = [] {
    auto rows = storage::QueryRaw("SELECT COUNT(*) AS n FROM \"Отметки\"");
    return rows && !rows->empty() ? Get(rows->front(), "n").AsInt() : int64_t{-1};
  };
  {
    Engine engine = NewEngine(GlobalRegistry());
    EXPECT_TRUE(app::LoadConfiguration(engine, dir.path()));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (marks() < 2 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  int64_t written = marks();
  std::string out = testing::internal::GetCapturedStdout();
  storage::Disconnect();
  GlobalRegistry().Clear();
  EXPECT_GE(written, 2) << out;
  EXPECT_THAT(out, testing::HasSubstr("Расписание добавлено: Частое (@every 100ms)"));
  EXPECT_THAT(out, testing::HasSubstr("Задача 'Частое' успешно завершена."));
  // The scheduler starts after the schema is synchronised and before the engine is ready.
  EXPECT_LT(out.find("Планировщик успешно запущен."), out.find("Система готова к работе."));
}


// A column name repeated in one table would fail its creation and stop the synchronisation
// of every object after it: the repeat is dropped with a warning, and every table is made.
TEST(ConfigurationLoad, ARepeatedColumnNameLeavesNoObjectWithoutItsTable) {
  test::TempDir dir;
  testing::internal::CaptureStdout();
  PrepareStart(dir,
               "ДОКУМЕНТ Заказ\n    ПОЛЕ Сумма ЧИСЛО\n    ПОЛЕ Сумма ЧИСЛО\n"
               "    ТАБЛИЧНАЯЧАСТЬ Строки\n        КОЛОНКА Цена ЧИСЛО\n        КОЛОНКА Цена ЧИСЛО\n    КОНЕЦ\nКОНЕЦ\n"
               "ЖУРНАЛ Остатки\n    ИЗМЕРЕНИЕ Склад СТРОКА\n    ИЗМЕРЕНИЕ Склад СТРОКА\nКОНЕЦ\n"
               "КОЛЛЕКЦИЯ Склады\n    ПОЛЕ Наименование СТРОКА\n    ПОЛЕ наименование СТРОКА\nКОНЕЦ\n"
               "КОЛЛЕКЦИЯ Товары\n    ПОЛЕ Code СТРОКА\n    ПОЛЕ CODE СТРОКА\nКОНЕЦ\n");
  std::vector<std::string> warnings;
  std::vector<std::string> tables;
  {
    Engine engine = NewEngine(GlobalRegistry());
    EXPECT_TRUE(app::LoadConfiguration(engine, dir.path()));
    warnings = engine.lastLoad.warnings;
    if (auto rows = storage::QueryRaw("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                      "'sqlite%' ORDER BY name"))
      for (const auto& row : *rows) tables.push_back(ToText(Get(row, "name")));
  }
  std::string out = testing::internal::GetCapturedStdout();
  storage::Disconnect();
  GlobalRegistry().Clear();
  EXPECT_THAT(out, testing::Not(testing::HasSubstr("Ошибка синхронизации схемы"))) << out;
  EXPECT_EQ(tables, (std::vector<std::string>{"Журнал_Остатки", "Заказ", "Заказ_Строки", "Склады", "Товары"}));
  EXPECT_EQ(warnings.size(), 4u);
  for (const char* line : {"строка 3: имя «Сумма»", "строка 6: имя «Цена»", "строка 11: имя «Склад»", "строка 19: имя «CODE»"})
    EXPECT_THAT(warnings, testing::Contains(testing::StartsWith(line))) << line;
}

}  // namespace
}  // namespace vorn
