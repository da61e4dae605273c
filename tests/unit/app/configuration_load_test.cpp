// The configuration parser registered at initialisation, reached through LoadFile.
#include <gtest/gtest.h>

#include "app/startup.h"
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

}  // namespace
}  // namespace vorn
