// What every load of the configuration says about itself: files that cannot be read, the
// summary of errors and warnings, the critical line of a registry nobody can sign in to,
// and the check of a file from the command line.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <functional>

#include "app/check_configuration.h"
#include "core/utf8_path.h"
#include "app/startup.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

constexpr const char* kUser = "ПОЛЬЗОВАТЕЛЬ admin\nРОЛЬ Администратор\nПАРОЛЬ 'секрет'\nКОНЕЦ_ПОЛЬЗОВАТЕЛЯ\n";

struct Loaded {
  bool loaded;
  std::string out;
  LoadReport report;
};

// The start-up's load of dsl_scripts/main.vorn under `dir`.
Loaded LoadFrom(const test::TempDir& dir) {
  Registry registry;
  app::RegisterComponents(registry);
  Engine engine = NewEngine(registry);
  testing::internal::CaptureStdout();
  const bool loaded = app::LoadConfiguration(engine, dir.path());
  return {loaded, testing::internal::GetCapturedStdout(), engine.lastLoad};
}

// A configuration that is no regular file is refused without being opened: a directory, a
// named pipe nobody writes to (opening it would wait for good) and a missing file.
TEST(LoadReport, AnythingButARegularFileIsRefusedAndStartsLimitedMode) {
  const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
      {"это папка, а не файл", [](const fs::path& p) { fs::create_directory(p); }},
#ifndef _WIN32  // Windows has no named pipes among files
      {"это не обычный файл", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
#endif
      {"No such file or directory", [](const fs::path&) {}},
  };
  for (const auto& [reason, prepare] : cases) {
    test::TempDir dir;
    fs::create_directories(dir / "dsl_scripts");
    prepare(dir / "dsl_scripts/main.vorn");
    Loaded result = LoadFrom(dir);
    const std::string path = Utf8FromPath(dir / "dsl_scripts" / "main.vorn");
    EXPECT_FALSE(result.loaded) << reason;
    const std::string error = "не удалось прочитать файл " + path + ": " + reason;
    EXPECT_THAT(result.out, HasSubstr("[Сервер] Ошибка загрузки конфигурации: " + error + "\n"));
    EXPECT_THAT(result.out, HasSubstr("ограниченном режиме"));
    EXPECT_THAT(result.out, Not(HasSubstr("успешно обработан")));
    EXPECT_THAT(result.out, HasSubstr("Итог загрузки " + path + ": ошибок 1, предупреждений 0\n"));
    EXPECT_EQ(result.report.errors, std::vector<std::string>{error});
  }
}

TEST(LoadReport, EveryLoadEndsWithItsCountsAndSaysWhenNobodyCanSignIn) {
  struct Case {
    const char* text;
    bool loaded;
    const char* summary;
    bool critical;
  };
  const Case cases[] = {
      {kUser, true, "ошибок 0, предупреждений 0", false},
      {"", true, "ошибок 0, предупреждений 0", true},
      // A user without a password cannot sign in.
      {"ПОЛЬЗОВАТЕЛЬ admin\nРОЛЬ Администратор\nКОНЕЦ_ПОЛЬЗОВАТЕЛЯ\n", true, "ошибок 0, предупреждений 0", true},
      {"КОЛЛЕКЦИЯ 5\nКОНЕЦ\nСтрока\nПРОЦЕДУРА П\nВЫЗВАТЬ\nКОНЕЦ\n", false, "ошибок 1, предупреждений 3", true},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    fs::create_directories(dir / "dsl_scripts");
    test::WriteFile(dir / "dsl_scripts/main.vorn", c.text);
    Loaded result = LoadFrom(dir);
    EXPECT_EQ(result.loaded, c.loaded) << c.text;
    const std::string path = Utf8FromPath(dir / "dsl_scripts" / "main.vorn");
    EXPECT_THAT(result.out, HasSubstr("[\x1b[34mENGINE\x1b[0m] Итог загрузки " + path + ": " + c.summary + "\n"))
        << result.out;
    const std::string critical =
        "[\x1b[31mCRITICAL\x1b[0m] В конфигурации нет ни одного пользователя с паролем: войти в систему не сможет никто";
    if (c.critical) {
      EXPECT_THAT(result.out, HasSubstr(critical)) << c.text;
      // The critical line comes before the summary that closes the load.
      EXPECT_LT(result.out.find(critical), result.out.find("Итог загрузки"));
    } else {
      EXPECT_THAT(result.out, Not(HasSubstr("CRITICAL"))) << c.text;
    }
    EXPECT_EQ(result.report.critical.size(), c.critical ? 1u : 0u);
  }
}

// The check from the command line: every remark with its line, and the verdict in the
// exit status.
TEST(LoadReport, CheckOfAFileListsItsRemarksAndAnswersWithTheExitStatus) {
  struct Case {
    std::string text;
    int status;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {kUser, 0, {"Ошибок: 0, предупреждений: 0. Файл загрузится без замечаний."}},
      {std::string(kUser) + "ПРОЦЕДУРА П\nВЫЗВАТЬ\nКОНЕЦ\n",
       0,
       {"  ПРЕДУПРЕЖДЕНИЕ: строка 6: после ВЫЗВАТЬ нет имени процедуры; вызов ничего не найдёт",
        "Ошибок: 0, предупреждений: 1. Файл загрузится; проверьте предупреждения."}},
      {std::string(kUser) + "КОЛЛЕКЦИЯ Т\nПОЛЕ id ЧИСЛО\nКОНЕЦ\n",
       1,
       {"  ОШИБКА: строка 6: имя «id» занято системной колонкой таблицы, выберите другое имя",
        "Ошибок: 1, предупреждений: 0. Файл не загрузится: система запустится в ограниченном режиме."}},
      {"КОЛЛЕКЦИЯ Т\nКОНЕЦ\n",
       1,
       {"  КРИТИЧНО: В конфигурации нет ни одного пользователя с паролем: войти в систему не сможет никто",
        "Ошибок: 0, предупреждений: 0. Файл загрузится, но войти в систему не сможет никто."}},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    test::WriteFile(dir / "проверка.vorn", c.text);
    testing::internal::CaptureStdout();
    const int status = app::CheckConfigurationFile(Utf8FromPath(dir / "проверка.vorn"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, c.status) << out;
    EXPECT_THAT(out, HasSubstr("Проверка файла " + Utf8FromPath(dir / "проверка.vorn") + ":\n"));
    for (const auto& line : c.lines) EXPECT_THAT(out, HasSubstr(line + "\n")) << out;
    // Nothing but the checked file is touched.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(app::CheckConfigurationFile("/nonexistent/main.vorn"), 1);
  EXPECT_THAT(testing::internal::GetCapturedStdout(),
              HasSubstr("  ОШИБКА: не удалось прочитать файл /nonexistent/main.vorn: No such file or directory\n"));
}

}  // namespace
}  // namespace vorn
