/*
 * Gives each rights test a fresh temporary working directory with an empty dsl_scripts folder,
 * plus a registry of two roles and five users. The previous directory is restored afterwards.
 * Tests write main.vorn through Configure, may open data.db through Employees, and call Filter to
 * get a row filter together with what it printed.
 */
#pragma once
// Users, roles and a configuration file in a temporary working directory, for the rights
// and row-filter tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "metadata/registry.h"
#include "storage/storage.h"
#include "support/temp_dir.h"
#include "web/access.h"

namespace vorn::web {

class AccessTest : public testing::Test {
 protected:
  void SetUp() override {
    // Saved so TearDown can return to it; dir_ is destroyed only after TearDown has run, so the
    // process never stays inside the removed directory.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    std::filesystem::create_directories("dsl_scripts");
    // Drops any remembered configuration text, so a test that reads no file does not inherit text
    // read by an earlier test.
    ForgetRowConditionSource();
    Registry& r = GlobalRegistry();
    r.Clear();
    r.AddRole(RoleMetadata{"Кладовщик", {{"Товары", {"ЧТЕНИЕ"}}, {"Поступление", {"ЧТЕНИЕ", "ДОБАВЛЕНИЕ"}}}, {}});
    // Менеджер's right on Товары is written in lower case; RightsFollowTheRoleOfTheUser depends on
    // that spelling.
    r.AddRole(RoleMetadata{"Менеджер", {{"СчетНаОплату", {"ПОЛНЫЙ"}}, {"Товары", {"чтение"}}}, {}});
    r.AddUser(UserMetadata{"admin", "x", "Главный", "", "", "Администратор"});
    r.AddUser(UserMetadata{"sklad", "x", "Иван Петров", "", "", "Кладовщик"});
    r.AddUser(UserMetadata{"manager", "x", "Анна О'Брайен", "", "", "Менеджер"});
    // nameless has an empty display name, and orphan has a role that no added RoleMetadata
    // declares.
    r.AddUser(UserMetadata{"nameless", "x", "", "", "", "Менеджер"});
    r.AddUser(UserMetadata{"orphan", "x", "Сирота", "", "", "НетТакойРоли"});
  }
  void TearDown() override {
    // Closes any database that Employees opened before the directory holding data.db goes away.
    storage::Disconnect();
    std::filesystem::current_path(previous_);
  }

  void Configure(const std::string& text) { test::WriteFile("dsl_scripts/main.vorn", text); }

  // Opens a database with the two collections the markers are resolved through.
  void Employees() {
    ASSERT_TRUE(storage::Connect("data.db"));
    for (const char* sql : {
             "CREATE TABLE \"Сотрудники\" (id INTEGER PRIMARY KEY, \"Наименование\" TEXT, \"Организация\" TEXT)",
             "CREATE TABLE \"Организации\" (id INTEGER PRIMARY KEY, \"Наименование\" TEXT)",
             "INSERT INTO \"Организации\" (id, \"Наименование\") VALUES (3, 'ООО \"Ромашка\"')",
             "INSERT INTO \"Сотрудники\" (id, \"Наименование\", \"Организация\") VALUES (7, 'Анна О''Брайен', '3')",
             "INSERT INTO \"Сотрудники\" (id, \"Наименование\", \"Организация\") VALUES (8, 'Иван Петров', NULL)",
         })
      ASSERT_TRUE(storage::Exec(sql, {})) << sql;
  }

  std::string Filter(const std::string& login, const std::string& object) {
    // Captures stdout around getRLSFilter so that tests can search its debug lines in log_.
    testing::internal::CaptureStdout();
    std::string filter = getRLSFilter(login, object);
    log_ = testing::internal::GetCapturedStdout();
    return filter;
  }

  std::string log_;

 private:
  test::TempDir dir_;
  std::filesystem::path previous_;
};

}  // namespace vorn::web
