// The print page over a small configuration: the template name, the answers for a wrong
// address, a missing record or template, a broken template, and edits of the file.
#include <gtest/gtest.h>

#include "http/configured_fixture.h"

namespace vorn::test {
namespace {

// Checks the print page against a configuration with a reading-only Гость role, two users, two
// linked collections, an order document whose template is named ПечатьЗаказ after the object, and
// an instruction document that declares its own template, which the tests expect not to compile.
// SetUp loads the configuration and stores an employee, an organisation headed by that employee,
// and an order for that organisation, keeping the order's id. Each test then requests
// /print/<object>/<id> through Print, which signs in and discards what the server prints. The
// cases cover a rendered page, refusals by address, object, record, template and right, a compile
// failure, edits of the configuration file, and a run-time error partway through a page.
const char* const kConfig = R"(РОЛЬ Гость
    ДОСТУП Заказ ЧТЕНИЕ
КОНЕЦ_РОЛИ

ПОЛЬЗОВАТЕЛЬ boss
    РОЛЬ Администратор
    ПАРОЛЬ 'boss-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

ПОЛЬЗОВАТЕЛЬ guest
    РОЛЬ Гость
    ПАРОЛЬ 'guest-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

КОЛЛЕКЦИЯ Организации
    ПОЛЕ Наименование СТРОКА
    ПОЛЕ Руководитель ВЫБОР Сотрудники
КОНЕЦ

КОЛЛЕКЦИЯ Сотрудники
    ПОЛЕ Наименование СТРОКА
КОНЕЦ

ДОКУМЕНТ Заказ
    ПОЛЕ Номер СТРОКА
    ПОЛЕ Организация ВЫБОР Организации
    ПОЛЕ Сумма ЧИСЛО
КОНЕЦ

ДОКУМЕНТ Поручение
    ШАБЛОН СвойШаблон
    ПОЛЕ Номер СТРОКА
КОНЕЦ

ШАБЛОН ПечатьЗаказ
<div>Заказ {{Номер}} для {{Организация.Наименование}}, руководитель {{РуководительФИО}}:
{{ПРОПИСЬ(Сумма)}}</div>
КОНЕЦ

ШАБЛОН СвойШаблон
<div>{{ВЕРХНИЙ_РЕГИСТР(Номер)}} {{ФОРМАТ Номер}}</div>
КОНЕЦ
)";

// Fixture whose SetUp leaves three linked records in storage; order_ is the id of the order that
// most tests print.
class PrintPageTest : public ConfiguredWebTest {
 protected:
  void SetUp() override {
    ConfiguredWebTest::SetUp();
    // The server's messages while loading and inserting are captured and then dropped, so they do
    // not mix into the test output.
    testing::internal::CaptureStdout();
    Load(kConfig);
    // Inserted in dependency order: the organisation refers to the employee by id and the order
    // refers to the organisation, so the template can reach Организация.Наименование through the
    // references.
    int64_t head = Insert("Сотрудники", {{"Наименование", "Петров П. П."}});
    int64_t organisation = Insert("Организации", {{"Наименование", "ООО Ромашка"}, {"Руководитель", head}});
    order_ = Insert("Заказ", {{"Номер", "З-1"}, {"Организация", organisation}, {"Сумма", 2.5}});
    testing::internal::GetCapturedStdout();
  }

  // The answer to a GET as `login`, with what the server printed meanwhile dropped.
  httplib::Result Print(const std::string& path, const std::string& login = "boss") {
    testing::internal::CaptureStdout();
    // Every password is the login plus "-pass", matching the configuration, so "boss" signs in
    // with "boss-pass"; each call opens a fresh session.
    auto session = SignIn(login, login + "-pass");
    auto answer = Client().Get(path, WithSession(session));
    testing::internal::GetCapturedStdout();
    return answer;
  }

  // Set by SetUp, zero before it runs.
  int64_t order_ = 0;
};

// The amount 2.5 is spelled out by ПРОПИСЬ after the colon, and the template's line break stays in
// the body.
TEST_F(PrintPageTest, PrintsThroughTheTemplateNamedAfterTheObject) {
  auto page = Print("/print/Заказ/" + std::to_string(order_));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body,
            "<div>Заказ З-1 для ООО Ромашка, руководитель Петров П. П.:\nДва рубля 50 коп.</div>");
  // A reader without a row filter prints as well.
  EXPECT_EQ(Print("/print/Заказ/" + std::to_string(order_), "guest")->status, 200);
}

TEST_F(PrintPageTest, RefusesWhatItCannotPrint) {
  struct Case {
    std::string path;
    std::string login;
    int status;
    std::string text;
  };
  // Each case gives text that must appear in the body. A path with no id or an empty id is a bad
  // address; an unknown object and an absent record answer 404; Организации has no
  // ПечатьОрганизации template, so the 404 names it. Гость reads only Заказ, so it gets 403 on
  // Поручение/1 even though SetUp stores no such record.
  const Case cases[] = {
      {"/print/Заказ", "boss", 400, "Неверный URL"},
      {"/print/Заказ/", "boss", 400, "Неверный URL"},
      {"/print/Склады/1", "boss", 404, "Объект не найден"},
      {"/print/Заказ/999", "boss", 404, "Данные не найдены: "},
      {"/print/Организации/1", "boss", 404, "Шаблон 'ПечатьОрганизации' не найден в конфигурации"},
      {"/print/Поручение/1", "guest", 403, "Поручение"},
  };
  // Every message carries the path, so a failing case can be identified.
  for (const Case& c : cases) {
    auto page = Print(c.path, c.login);
    ASSERT_TRUE(page) << c.path;
    EXPECT_EQ(page->status, c.status) << c.path;
    EXPECT_NE(page->body.find(c.text), std::string::npos) << c.path << ": " << page->body;
  }
}

// Поручение declares СвойШаблон instead of the default name, and that template's compile failure
// answers 500 with the message prefix.
TEST_F(PrintPageTest, ADeclaredTemplateThatDoesNotCompileAnswers500) {
  testing::internal::CaptureStdout();
  int64_t id = Insert("Поручение", {{"Номер", "П-1"}});
  testing::internal::GetCapturedStdout();
  auto page = Print("/print/Поручение/" + std::to_string(id));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 500);
  EXPECT_TRUE(page->body.starts_with("Ошибка компиляции шаблона: ")) << page->body;
}

TEST_F(PrintPageTest, FollowsEditsOfTheConfigurationFile) {
  std::string edited = kConfig;
  // Replaces the five characters "<div>" at the start of the order template with "<div>Изменённый
  // ", so the page should begin "<div>Изменённый Заказ"; no reload is requested, so the server
  // must pick up the written file by itself.
  edited.replace(edited.find("<div>Заказ"), 5, "<div>Изменённый ");
  WriteFile(dir->path() / "dsl_scripts" / "main.vorn", edited);
  auto page = Print("/print/Заказ/" + std::to_string(order_));
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->body.starts_with("<div>Изменённый Заказ З-1")) << page->body;
}

// This order has no organisation, so both references render empty. The amount 5e12 makes the
// template fail at run time, and the page keeps only what was rendered before that point, still
// with status 200.
TEST_F(PrintPageTest, AnAmountOutOfRangeEndsThePageWhereItStood) {
  testing::internal::CaptureStdout();
  int64_t id = Insert("Заказ", {{"Номер", "З-2"}, {"Сумма", 5e12}});
  testing::internal::GetCapturedStdout();
  // Unlike Print, this keeps the captured output so the logged "[Print]" error can be checked.
  testing::internal::CaptureStdout();
  auto session = SignIn("boss", "boss-pass");
  auto page = Client().Get("/print/Заказ/" + std::to_string(id), WithSession(session));
  std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "<div>Заказ З-2 для , руководитель :\n");
  EXPECT_NE(printed.find("[Print] Ошибка выполнения шаблона: "), std::string::npos);
}

}  // namespace
}  // namespace vorn::test
