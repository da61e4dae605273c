/*
 * Checks ReadConfigText, which returns a configuration file's text with a version and answers
 * repeated reads of an unchanged file from a cache. Also checks ConfigDerived, which keeps one
 * computed value per version and key. Age backdates a file so that its modification time is old
 * enough for the cache to trust it.
 */
#include "web/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace vorn::web {
namespace {

using test::TempDir;
using test::WriteFile;

// Sets the file's modification time `seconds_ago` seconds into the past.
void Age(const std::filesystem::path& path, int seconds_ago) {
  // Sets access and modification time both to the current real time minus seconds_ago.
  timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds_ago;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(ConfigText, AnUnchangedFileIsNotReadAgain) {
  TempDir dir;
  auto path = dir / "main.vorn";
  WriteFile(path, "РОЛЬ А");
  Age(path, 60);
  // Records the aged file's times so they can be put back after the rewrite below.
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  auto first = ReadConfigText(path.string());
  ASSERT_TRUE(first);
  // Same file, size and time as before: only a cache can still answer with the old text.
  WriteFile(path, "РОЛЬ Б");
  // Restores both recorded times; the new text has the same byte length, since А and Б each take
  // two bytes in UTF-8.
  timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  auto again = ReadConfigText(path.string());
  ASSERT_TRUE(again);
  EXPECT_EQ(*again->text, "РОЛЬ А");
  EXPECT_EQ(again->version, first->version);
}

TEST(ConfigText, EditsAreSeenOnTheNextRead) {
  struct Case {
    const char* name;
    void (*edit)(const std::filesystem::path&);
    const char* expected;
  };
  // Each case starts from a freshly written, unaged file and changes it in its own way; every
  // change must give the new text and a new version.
  const Case cases[] = {
      // Written within the same clock tick, same size: the recent time is not trusted.
      {"same size, just now", [](const std::filesystem::path& p) { WriteFile(p, "РОЛЬ Б"); }, "РОЛЬ Б"},
      {"longer text", [](const std::filesystem::path& p) { WriteFile(p, "РОЛЬ Длинная"); }, "РОЛЬ Длинная"},
      {"older time, other size", [](const std::filesystem::path& p) { WriteFile(p, "Р"); Age(p, 3600); }, "Р"},
      {"another file moved in",
       [](const std::filesystem::path& p) {
         // The replacement has the same byte length as РОЛЬ А, but it is a different file with a
         // time 60 seconds in the past.
         auto other = p.parent_path() / "new.vorn";
         WriteFile(other, "РОЛЬ В");
         Age(other, 60);
         std::filesystem::rename(other, p);
       },
       "РОЛЬ В"},
      {"emptied", [](const std::filesystem::path& p) { WriteFile(p, ""); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto path = dir / "main.vorn";
    WriteFile(path, "РОЛЬ А");
    auto before = ReadConfigText(path.string());
    ASSERT_TRUE(before);
    EXPECT_EQ(*before->text, "РОЛЬ А");
    c.edit(path);
    auto after = ReadConfigText(path.string());
    ASSERT_TRUE(after);
    EXPECT_EQ(*after->text, c.expected);
    EXPECT_NE(after->version, before->version);
  }
}

TEST(ConfigText, AFileThatCannotBeReadIsAnErrorNotAnEmptyText) {
  TempDir dir;
  auto path = dir / "main.vorn";
  WriteFile(path, "РОЛЬ А");
  ASSERT_TRUE(ReadConfigText(path.string()));
  std::filesystem::remove(path);
  auto missing = ReadConfigText(path.string());
  // After a successful read, a removed file is reported as an error rather than answered with the
  // cached text.
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "open " + path.string() + ": No such file or directory");
  // Opening a directory for reading succeeds on POSIX, so the failure comes from read with EISDIR.
  std::filesystem::create_directory(path);
  auto folder = ReadConfigText(path.string());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message, "read " + path.string() + ": Is a directory");
}

TEST(ConfigDerived, ComputesOncePerVersionAndKey) {
  TempDir dir;
  auto path = dir / "main.vorn";
  WriteFile(path, "один");
  ConfigDerived<std::string> derived;
  int computed = 0;
  // Counts its calls and returns the text with "!" appended, so the test can tell a cached value
  // from a fresh computation.
  auto upper = [&](std::string_view text) {
    ++computed;
    return std::string(text) + "!";
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(derived.Get(*ReadConfigText(path.string()), "k", upper), "один!");
  EXPECT_EQ(computed, 1);
  // A new key under the same version computes again. The rewrite to два changes the size, so the
  // next read has a new version and computes a third time.
  EXPECT_EQ(derived.Get(*ReadConfigText(path.string()), "другой", upper), "один!");
  EXPECT_EQ(computed, 2);
  WriteFile(path, "два");
  EXPECT_EQ(derived.Get(*ReadConfigText(path.string()), "k", upper), "два!");
  EXPECT_EQ(computed, 3);
}

}  // namespace
}  // namespace vorn::web
