/*
 * Tests the metadata Registry and the JSON forms of metadata. Objects are kept under exact,
 * case-sensitive names, and a duplicate name is refused. Users are keyed by login and replaced
 * when added again, and Clear empties objects and menu but keeps users. Statement lists serialise
 * with a fixed field order and nulls and read back, while UI elements omit empty members.
 */
#include <gtest/gtest.h>

#include "metadata/metadata_json.h"
#include "metadata/registry.h"
#include "support/metadata_builders.h"

namespace vorn {
namespace {

using test::Object;

// The second registration fails and leaves the first object, with its type, in place.
TEST(Registry, DuplicateNameKeepsFirst) {
  Registry r;
  ASSERT_TRUE(r.Register(Object("Товары", "COLLECTION")));
  auto second = r.Register(Object("Товары", "DOCUMENT"));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().Text(), "объект с именем Товары уже зарегистрирован");
  EXPECT_EQ(r.Get("Товары").first.Type, "COLLECTION");
}

TEST(Registry, LookupsAreExactAndCaseSensitive) {
  Registry r;
  EXPECT_TRUE(r.GetAllByType("COLLECTION").empty());
  ASSERT_TRUE(r.Register(Object("Склады", "COLLECTION")));
  EXPECT_EQ(r.GetAllByType("COLLECTION").size(), 1u);
  EXPECT_TRUE(r.GetAllByType("collection").empty());
  // Get returns the object with a found flag; on a miss the object is default-made, with an empty
  // Type.
  auto [missing, found] = r.Get("Нет");
  EXPECT_FALSE(found);
  EXPECT_TRUE(missing.Type.empty());
}

TEST(Registry, UsersReplacedAndSurviveClear) {
  Registry r;
  // The user fields are given by position; the third is read back as FullName.
  r.AddUser({"admin", "p1", "Первый", "", "", "Админ"});
  r.AddUser({"admin", "p2", "Второй", "", "", "Админ"});
  EXPECT_EQ(r.GetUser("admin").first.FullName, "Второй");
  EXPECT_FALSE(r.GetUser("Admin").second);
  ASSERT_TRUE(r.Register(Object("X", "COLLECTION")));
  r.SetMenu({MenuSection{"Раздел", {}}});
  r.Clear();
  EXPECT_TRUE(r.GetAll().empty());
  EXPECT_TRUE(r.GetMenu().empty());
  EXPECT_TRUE(r.GetUser("admin").second);
}

// The then-list goes into Target and the else list into Literal, each as JSON text; an absent else
// list is written as null.
TEST(StatementJson, FieldOrderNullsAndRoundTrip) {
  LogicAction inner{"ВЫЧИСЛИТЬ", "x", "1 + 2", "", {}, std::nullopt};
  LogicAction branch{"ЕСЛИ", "", "a > 1", "", {}, std::nullopt};
  branch.Target = ActionsToJson(std::vector<LogicAction>{inner});
  branch.Literal = ActionsToJson(std::optional<std::vector<LogicAction>>{});  // no else branch
  EXPECT_EQ(branch.Literal, "null");
  std::string json = ActionsToJson(std::vector<LogicAction>{inner});
  // Empty Actions and mappings are written as null, and every Movement member appears even when
  // empty.
  EXPECT_EQ(json,
            R"([{"Type":"ВЫЧИСЛИТЬ","Target":"x","Formula":"1 + 2","Literal":"","Movement":{"journal_name":"",)"
            R"("type":"","debit_account":"","credit_account":"","table_part":"","mappings":null},"Actions":null}])");
  MovementMetadata m;
  m.JournalName = "Остатки";
  m.Mappings = std::map<std::string, std::string>{{"Товар", "Номенклатура"}};
  LogicAction move{"ДВИЖЕНИЕ", "", "", "", m, std::nullopt};
  auto back = ActionsFromJson(ActionsToJson(std::vector<LogicAction>{branch, move}));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0].Target, branch.Target);
  EXPECT_EQ((*back)[1].Movement.Mappings->at("Товар"), "Номенклатура");
  // null reads back as an empty list, and broken JSON as a failure.
  EXPECT_TRUE(ActionsFromJson("null")->empty());
  EXPECT_FALSE(ActionsFromJson("{broken"));
}

TEST(UIElementJson, OmitsEmptyMembers) {
  UIElement e;
  e.ID = "Дата";
  e.Type = "DATE";
  e.Label = "Дата";
  e.Required = true;
  EXPECT_EQ(ToJson(e), R"({"id":"Дата","type":"DATE","label":"Дата","required":true})");
}

}  // namespace
}  // namespace vorn
