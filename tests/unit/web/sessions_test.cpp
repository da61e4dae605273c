/*
 * Tests session identifiers and SessionStore. NewSessionID gives a random identifier. SetClock
 * replaces the store's time source, so a test can move now by hand. A session expires 24 hours
 * after creation and GetSession does not extend it. Expired sessions are dropped only when
 * CreateSession runs, and that call also ends an earlier session of the same login.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "web/sessions.h"

namespace vorn::web {
namespace {
using namespace std::chrono;

TEST(Sessions, IdentifiersAre32LowerCaseHexDigitsAndDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    auto id = NewSessionID();
    ASSERT_TRUE(id);
    EXPECT_TRUE(std::regex_match(*id, std::regex("[0-9a-f]{32}"))) << *id;
    seen.insert(*id);
  }
  // All 200 identifiers must be distinct.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Sessions, LastFor24HoursFromCreationWithoutExtension) {
  SessionStore store;
  auto now = system_clock::now();
  store.SetClock([&] { return now; });
  auto id = store.CreateSession("ivan");
  ASSERT_TRUE(id);
  auto session = store.GetSession(*id);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->Login, "ivan");
  EXPECT_EQ(session->ExpiresAt, now + hours(24));

  // At creation + 24h − 1s the session is still valid. One second later, at exactly ExpiresAt, it
  // is not.
  now += hours(24) - seconds(1);
  EXPECT_TRUE(store.GetSession(*id));
  now += seconds(1);
  EXPECT_FALSE(store.GetSession(*id)) << "valid only before ExpiresAt";
  EXPECT_EQ(store.GetActiveSessionsCount(), 1u) << "an expired session is counted until a login cleans it";

  now += seconds(1);
  ASSERT_TRUE(store.CreateSession("petr"));
  EXPECT_EQ(store.GetActiveSessionsCount(), 1u) << "the login removed the expired session";
}

// "Ivan" differs from "ivan", so only the first "ivan" session is ended, and two remain.
TEST(Sessions, ASecondLoginEndsTheFirstSessionOfTheSameLoginOnly) {
  SessionStore store;
  auto first = store.CreateSession("ivan");
  auto other = store.CreateSession("Ivan");
  auto second = store.CreateSession("ivan");
  ASSERT_TRUE(first && other && second);
  EXPECT_NE(*first, *second);
  EXPECT_FALSE(store.GetSession(*first));
  EXPECT_TRUE(store.GetSession(*second));
  EXPECT_TRUE(store.GetSession(*other)) << "logins are compared case-sensitively";
  EXPECT_EQ(store.GetActiveSessionsCount(), 2u);
}

TEST(Sessions, RemoveForgetsTheSessionAndIgnoresUnknownIdentifiers) {
  SessionStore store;
  auto id = store.CreateSession("ivan");
  ASSERT_TRUE(id);
  // An unknown identifier is ignored, and the live session survives.
  store.RemoveSession("00000000000000000000000000000000");
  EXPECT_TRUE(store.GetSession(*id));
  store.RemoveSession(*id);
  EXPECT_FALSE(store.GetSession(*id));
  EXPECT_EQ(store.GetActiveSessionsCount(), 0u);
}

}  // namespace
}  // namespace vorn::web
