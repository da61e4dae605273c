// The real program run with one argument: it checks that configuration file and exits,
// without starting the server or preparing a working folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "core/utf8_path.h"

namespace vorn {
namespace {

struct Checked {
  int status;
  std::string out;
};

// Runs the program in `dir` with `argument` (quoted for the shell by the caller).
Checked RunChecked(const test::TempDir& dir, const std::string& argument) {
  const std::string command = "cd '" + Utf8FromPath(dir.path()) + "' && '" VORN_BINARY "' " + argument + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, "popen failed"};
  std::string out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(CheckMode, TheProgramChecksTheFileItIsGivenAndExits) {
  test::TempDir dir;
  test::WriteFile(dir / "good.vorn", "ПОЛЬЗОВАТЕЛЬ admin\nПАРОЛЬ 'секрет'\nКОНЕЦ_ПОЛЬЗОВАТЕЛЯ\n");
  test::WriteFile(dir / "bad.vorn", "ПОЛЬЗОВАТЕЛЬ admin\nПАРОЛЬ 'секрет'\nКОНЕЦ_ПОЛЬЗОВАТЕЛЯ\nКОЛЛЕКЦИЯ 'Т'\nКОНЕЦ\n");

  Checked good = RunChecked(dir, "good.vorn");
  EXPECT_EQ(good.status, 0) << good.out;
  EXPECT_NE(good.out.find("Ошибок: 0, предупреждений: 0. Файл загрузится без замечаний."), std::string::npos)
      << good.out;

  Checked bad = RunChecked(dir, "bad.vorn");
  EXPECT_EQ(bad.status, 1) << bad.out;
  EXPECT_NE(bad.out.find("  ОШИБКА: строка 4: ожидался токен 4, получен 5 (Т)\n"), std::string::npos) << bad.out;

  Checked missing = RunChecked(dir, "нет.vorn");
  EXPECT_EQ(missing.status, 1) << missing.out;
  EXPECT_NE(missing.out.find("не удалось прочитать файл нет.vorn"), std::string::npos) << missing.out;

  // Neither the data folder nor the configuration folder was prepared, and no server ran.
  EXPECT_FALSE(std::filesystem::exists(dir / "data"));
  EXPECT_FALSE(std::filesystem::exists(dir / "dsl_scripts"));
  EXPECT_EQ(good.out.find("Сервер запущен"), std::string::npos);
}

}  // namespace
}  // namespace vorn
