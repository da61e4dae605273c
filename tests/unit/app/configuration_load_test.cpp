// The configuration parser registered at initialisation, reached through LoadFile.
#include <gmock/gmock.h>

#include <chrono>
#include <thread>

#include "app/startup.h"
#include "storage/storage.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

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
  auto loaded = engine.LoadFile((dir / "dsl_scripts/main.vorn").string());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(loaded) << out;
  EXPECT_EQ(registry.GetUser("admin").first.Role, "Администратор");
}

// After a clean load the engine's scheduler runs the configured schedule: its procedure
// writes records until the engine is dropped.
TEST(ConfigurationLoad, ScheduledProcedureRunsAfterTheLoad) {
  test::TempDir dir;
  testing::internal::CaptureStdout();
  app::PrepareEnvironment(dir.path());
  test::WriteFile(dir / "dsl_scripts/main.vorn",
                  "КОЛЛЕКЦИЯ Отметки\n    ПОЛЕ Наименование СТРОКА\nКОНЕЦ\n"
                  "ПРОЦЕДУРА Отметить\n    ВЫЧИСЛИТЬ Новая = СОЗДАТЬ(Отметки)\n    ВЫЧИСЛИТЬ ok = ЗАПИСАТЬ(Новая)\nКОНЕЦ\n"
                  "РАСПИСАНИЕ Частое\n    КРОН '@every 100ms'\n    ВЫЗВАТЬ Отметить()\nКОНЕЦ_РАСПИСАНИЯ\n");
  app::RegisterComponents(GlobalRegistry());
  GlobalRegistry().RegisterStorage(std::make_shared<storage::SqliteStorage>());
  auto marks = [] {
    auto rows = storage::QueryRaw("SELECT COUNT(*) AS n FROM \"Отметки\"");
    return rows && !rows->empty() ? Get(rows->front(), "n").AsInt() : int64_t{-1};
  };
  ASSERT_TRUE(app::OpenDatabase(dir.path()));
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

}  // namespace
}  // namespace vorn
