/*
 * Tests the first-start preparation of the working folder and the engine's load and run path.
 * PrepareEnvironment creates the data and script folders and writes the embedded default
 * configuration only when none exists. LoadConfiguration falls back to limited mode without a
 * parser. Engine::LoadFile and Run are driven through a fake parser and a fake storage service to
 * show how parse errors, unreadable files and schema failures are reported.
 */
#include <gtest/gtest.h>

#include "app/startup.h"
#include "core/utf8_path.h"
#include "core/embedded.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {
namespace fs = std::filesystem;

TEST(Startup, FirstStartCreatesFoldersAndWritesDefaultConfiguration) {
  test::TempDir dir;
  testing::internal::CaptureStdout();
  app::PrepareEnvironment(dir.path());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(fs::is_directory(dir / "data"));
  EXPECT_TRUE(fs::is_directory(dir / "dsl_scripts"));
  EXPECT_NE(out.find("[Init] Создание папки данных...\n"), std::string::npos);
  EXPECT_NE(out.find("[Init] База данных не обнаружена. Она будет создана автоматически.\n"), std::string::npos);
  EXPECT_NE(out.find("[Init] Файл dsl_scripts/main.vorn успешно восстановлен.\n"), std::string::npos);
  auto embedded = FindEmbedded(default_config::Files(), "main.vorn");
  ASSERT_TRUE(embedded);
  EXPECT_EQ(test::ReadFile(dir / "dsl_scripts/main.vorn"), std::string(*embedded));
#ifndef _WIN32  // Windows files have no such modes
  // The restored file gets mode 0644: owner read and write, everyone else read only.
  EXPECT_EQ(fs::status(dir / "dsl_scripts/main.vorn").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
#endif
}

TEST(Startup, ExistingConfigurationIsNeverReplaced) {
  // An empty file counts as existing too, so it is kept rather than overwritten with the default.
  for (std::string existing : {std::string(), std::string("# своя конфигурация\n")}) {
    test::TempDir dir;
    fs::create_directories(dir / "dsl_scripts");
    test::WriteFile(dir / "dsl_scripts/main.vorn", existing);
    testing::internal::CaptureStdout();
    app::PrepareEnvironment(dir.path());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(test::ReadFile(dir / "dsl_scripts/main.vorn"), existing);
    EXPECT_EQ(out.find("Конфигурация не найдена"), std::string::npos);
    EXPECT_EQ(out.find("Создание папки конфигурации"), std::string::npos);
  }
}

TEST(Startup, LoadWithoutParserRunsInLimitedMode) {
  test::TempDir dir;
  testing::internal::CaptureStdout();
  app::PrepareEnvironment(dir.path());
  // The registry is left without a parser, so the load fails with that reason and the engine
  // starts in limited mode.
  Registry registry;
  Engine engine = NewEngine(registry);
  bool loaded = app::LoadConfiguration(engine, dir.path());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(loaded);
  EXPECT_NE(out.find("[Сервер] Ошибка загрузки конфигурации: синтаксический анализатор не зарегистрирован\n"),
            std::string::npos);
  EXPECT_NE(out.find("[Сервер] ПРЕДУПРЕЖДЕНИЕ: Система запущена в ограниченном режиме из-за ошибок в DSL.\n"),
            std::string::npos);
}

// Ignores the text and registers one collection on every call; the reported errors are whatever
// the test sets, which is how a load with syntax errors is staged.
struct FakeParser : DslParser {
  std::vector<std::string> errors;
  Registry* registry = nullptr;
  Status Parse(const std::string&) override {
    ObjectMetadata o;
    o.Name = "Товары";
    o.Type = "COLLECTION";
    (void)registry->Register(o);
    return Ok();
  }
  std::vector<std::string> Errors() const override { return errors; }
};

// Records the names passed to schema synchronisation and then fails, to show the engine carries on
// after the failure.
struct FakeStorage : PersistenceService {
  std::vector<std::string> synced;
  Status Connect(const std::string&) override { return Ok(); }
  Status SyncSchema(const std::vector<ObjectMetadata>& objects) override {
    for (const auto& o : objects) synced.push_back(o.Name);
    return Fail("нет места");
  }
};

TEST(Engine, LoadFileReportsSyntaxErrorsAndRunSyncsSchema) {
  test::TempDir dir;
  test::WriteFile(dir / "main.vorn", "abc");
  Registry registry;
  auto parser = std::make_shared<FakeParser>();
  parser->registry = &registry;
  registry.RegisterParser(parser);
  Engine engine = NewEngine(registry);

  testing::internal::CaptureStdout();
  EXPECT_TRUE(engine.LoadFile(Utf8FromPath(dir / "main.vorn")));
  // With the errors set, the same file parses again but is reported as failed, and each error is
  // printed on its own indented line.
  parser->errors = {"строка 1: ошибка"};
  auto failed = engine.LoadFile(Utf8FromPath(dir / "main.vorn"));
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Text(), "ошибки синтаксического анализа");
  // The reported size is the byte count of the file, three for the text written above.
  EXPECT_NE(out.find("Загрузка файла: " + Utf8FromPath(dir / "main.vorn") + " (3 байт)"), std::string::npos);
  EXPECT_NE(out.find("успешно обработан."), std::string::npos);
  EXPECT_NE(out.find("  - строка 1: ошибка\n"), std::string::npos);

  auto missing = engine.LoadFile(Utf8FromPath(dir / "none.vorn"));
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().Text().find("не удалось прочитать файл"), std::string::npos);

  testing::internal::CaptureStdout();
  // Without a storage service Run prints just one critical line and nothing else.
  engine.Run();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Engine] Критическая ошибка: Сервис хранения не зарегистрирован\n");
  auto storage = std::make_shared<FakeStorage>();
  registry.RegisterStorage(storage);
  testing::internal::CaptureStdout();
  engine.Run();
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(storage->synced, std::vector<std::string>{"Товары"});
  EXPECT_NE(out.find("[Engine] Ошибка синхронизации схемы: нет места\n"), std::string::npos);
  // A failed synchronisation is printed, yet the engine still reports itself ready.
  EXPECT_NE(out.find("Система готова к работе."), std::string::npos);
}

}  // namespace
}  // namespace vorn
