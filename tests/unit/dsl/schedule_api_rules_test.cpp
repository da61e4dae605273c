// Schedules (РАСПИСАНИЕ) and configured endpoints (API / API_ЭНДПОИНТ).
#include <gtest/gtest.h>

#include "unit/dsl/parse_helpers.h"
#include "unit/dsl/rule_render.h"

namespace vorn::dsl::test {
namespace {

TEST(ScheduleRules, ClosedEitherWay) {
  // Both closing words are expected to work, and the long one also in lower case.
  const char* closings[] = {"КОНЕЦ_РАСПИСАНИЯ", "КОНЕЦ", "конец_расписания"};
  for (const char* closing : closings) {
    Registry registry;
    // A second schedule follows every closing word. A closing that failed to end the block would
    // show up as Второе missing or merged into the first.
    Parsed parsed = ParseInto(registry, std::string("РАСПИСАНИЕ НочнойПересчет\n"
                                                    "    КРОН '0 30 2 * * *'\n"
                                                    "    ВЫЗВАТЬ ПересчитатьОстатки()\n"
                                                    "    ВЫЗВАТЬ Процедура.ОчиститьЧерновики\n") +
                                            closing + "\nРАСПИСАНИЕ Второе\nКОНЕЦ\n");
    auto [schedule, found] = registry.Get("НочнойПересчет");
    ASSERT_TRUE(found) << closing;
    EXPECT_EQ(schedule.Type, "SCHEDULER");
    EXPECT_EQ(schedule.CronExpression, "0 30 2 * * *");
    // Both ВЫЗВАТЬ lines are expected in one ON_CRON rule, not one rule each.
    ASSERT_EQ(schedule.Rules.size(), 1u);
    EXPECT_EQ(schedule.Rules[0].Event, "ON_CRON");
    // Empty call parentheses are dropped, and a dotted name is kept whole in Target.
    EXPECT_EQ(RenderStatements(schedule.Rules[0].Actions),
              "ВЫЗВАТЬ(ПересчитатьОстатки;;) ВЫЗВАТЬ(Процедура.ОчиститьЧерновики;;)")
        << closing;
    // The declaration after the schedule is read normally.
    EXPECT_EQ(registry.Get("Второе").first.CronExpression, "") << closing;
    EXPECT_NE(parsed.out.find("PARSER OK\x1b[0m] Успешно зарегистрировано расписание: НочнойПересчет\n"),
              std::string::npos);
    // No warnings are expected in any of the three variants, the lower-case closing included.
    EXPECT_EQ(Count(parsed.out, "PARSER WARN"), 0) << closing;
  }
}

TEST(ScheduleRules, NonStringCronIsIgnored) {
  Registry registry;
  // A number after КРОН is expected to leave CronExpression empty; only a quoted string is taken.
  ParseInto(registry, "РАСПИСАНИЕ Р\nКРОН 5\nКОНЕЦ\n");
  EXPECT_EQ(registry.Get("Р").first.CronExpression, "");
}

TEST(ApiRules, TwoEndpointsWithTheirOptions) {
  Registry registry;
  Parsed parsed = ParseInto(registry,
                            "API Склад\n"
                            "    API_ЭНДПОИНТ '/api/stock'\n"
                            "        МЕТОД POST\n"
                            "        ОБЪЕКТ Поступление\n"
                            "        СХЕМА СхемаПоступления\n"
                            "        АВТОРИЗАЦИЯ ДА\n"
                            "        ПАРОЛЬ 's3cr3t-token'\n"
                            "        ПАРАМЕТР id ЧИСЛО\n"
                            "        ТЕЛО json\n"
                            "        ВЫЗВАТЬ ПринятьПоставку\n"
                            "        ВЫЗВАТЬ Оповестить(1, 'x')\n"
                            "    API_ЭНДПОИНТ '/api/ping'\n"
                            "        МЕТОД post\n"
                            "        ОБЪЕКТ 'Процедура.Пинг'\n"
                            "КОНЕЦ\n");
  EXPECT_TRUE(parsed.errors.empty());
  auto [api, found] = registry.Get("Склад");
  ASSERT_TRUE(found);
  EXPECT_EQ(api.Type, "API");
  ASSERT_EQ(api.ApiEndpoints.size(), 2u);
  const ApiEndpointMetadata& stock = api.ApiEndpoints[0];
  EXPECT_EQ(stock.Path, "/api/stock");
  // The method is kept as written: POST here and lower-case post in the second endpoint, with no
  // case change.
  EXPECT_EQ(stock.Method, "POST");
  EXPECT_EQ(stock.Object, "Поступление");
  EXPECT_EQ(stock.Schema, "СхемаПоступления");
  EXPECT_TRUE(stock.Auth);
  EXPECT_EQ(stock.Password, "s3cr3t-token");
  // Unlike in a schedule, each ВЫЗВАТЬ of an endpoint is expected as its own ON_CALL entry in
  // Logic.
  ASSERT_EQ(stock.Logic.size(), 2u);
  EXPECT_EQ(stock.Logic[0].Event, "ON_CALL");
  EXPECT_EQ(RenderStatements(stock.Logic[0].Actions), "ВЫЗВАТЬ(ПринятьПоставку;;)");
  // Call arguments go into Literal joined by commas with their quotes removed, so (1, 'x') becomes
  // 1,x.
  EXPECT_EQ(RenderStatements(stock.Logic[1].Actions), "ВЫЗВАТЬ(Оповестить;;1,x)");
  const ApiEndpointMetadata& ping = api.ApiEndpoints[1];
  EXPECT_EQ(ping.Path, "/api/ping");
  EXPECT_EQ(ping.Method, "post");
  // A quoted object name is stored without its quotes.
  EXPECT_EQ(ping.Object, "Процедура.Пинг");
  EXPECT_FALSE(ping.Auth);
  // An endpoint with no ВЫЗВАТЬ line has an empty Logic list.
  EXPECT_TRUE(ping.Logic.empty());
  // The password is stored on the endpoint but must never appear in the printed log.
  EXPECT_EQ(parsed.out.find("s3cr3t-token"), std::string::npos);
}

TEST(ApiRules, DefaultsAndAuthorisationWords) {
  // Only ДА, да and Да are expected to switch Auth on. дА, нет, a quoted 'ДА' and a missing line
  // all leave it off.
  const std::pair<const char*, bool> cases[] = {
      {"", false},
      {"АВТОРИЗАЦИЯ ДА", true},
      {"АВТОРИЗАЦИЯ да", true},
      {"АВТОРИЗАЦИЯ Да", true},
      {"АВТОРИЗАЦИЯ дА", false},
      {"АВТОРИЗАЦИЯ нет", false},
      {"АВТОРИЗАЦИЯ 'ДА'", false},
  };
  for (const auto& [option, auth] : cases) {
    Registry registry;
    // The path /x is written unquoted, and the endpoint is still expected to be read.
    ParseInto(registry, std::string("API А\nAPI_ЭНДПОИНТ /x\n") + option + "\nКОНЕЦ\n");
    auto [api, found] = registry.Get("А");
    ASSERT_TRUE(found) << option;
    ASSERT_EQ(api.ApiEndpoints.size(), 1u) << option;
    // Without a МЕТОД line, the method is expected to default to GET.
    EXPECT_EQ(api.ApiEndpoints[0].Method, "GET") << option;
    EXPECT_EQ(api.ApiEndpoints[0].Auth, auth) << option;
  }
}

TEST(ApiRules, NameMustBeAnIdentifier) {
  Registry registry;
  Parsed parsed = ParseInto(registry, "API 5\nКОНЕЦ\n");
  // A numeric API name is refused with one error, and no API entry is kept.
  EXPECT_EQ(parsed.errors, std::vector<std::string>{"строка 1: ожидался токен 4, получен 6 (5)"});
  EXPECT_TRUE(registry.GetAllByType("API").empty());
}

}  // namespace
}  // namespace vorn::dsl::test
