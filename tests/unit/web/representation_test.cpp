/*
 * Tests getRepresentation, which turns a stored reference into display text by reading the record
 * from the table named after the object. Each test starts from a cleared registry and a fresh
 * database in a temporary folder, and TearDown disconnects. The rows are chosen to hit each way a
 * name, number or date can be missing or malformed.
 */
#include <gtest/gtest.h>

#include "metadata/registry.h"
#include "storage/storage.h"
#include "support/temp_dir.h"
#include "support/test_database.h"
#include "web/representation.h"

namespace vorn::web {
namespace {

class RepresentationTest : public testing::Test {
 protected:
  void SetUp() override {
    GlobalRegistry().Clear();
    test::ConnectFresh(dir_);
    // Warehouse 2 has an empty name. The receipts cover a full timestamp, a bare date, a NULL
    // date, an empty number, a dotted date, an impossible month, a T separator and 29 February of
    // a non-leap year.
    for (const char* sql : {
             "CREATE TABLE \"Склады\" (id INTEGER PRIMARY KEY, \"Наименование\" TEXT)",
             "CREATE TABLE \"Поступление\" (id INTEGER PRIMARY KEY, \"Номер\" TEXT, \"Дата\" TEXT)",
             "INSERT INTO \"Склады\" VALUES (1, 'Основной склад'), (2, '')",
             "INSERT INTO \"Поступление\" VALUES (1, '15', '2024-03-05 14:30:00'), (2, '15', '2024-03-05'),"
             " (3, '15', NULL), (4, '', '2024-03-05'), (5, '16', '05.03.2024'), (6, '17', '2024-13-45 10:00:00'),"
             " (7, '18', '2024-02-29T08:00:00'), (8, '19', '2023-02-29')",
         })
      ASSERT_TRUE(storage::Exec(sql, {})) << sql;
  }
  void TearDown() override { storage::Disconnect(); }

 private:
  test::TempDir dir_;
};

TEST_F(RepresentationTest, EmptyValuesNeedNoRecord) {
  // An empty value, "<nil>", or zero as text or integer yields empty text.
  for (const Value& v : {Value(), Value(""), Value("<nil>"), Value("0"), Value(int64_t{0})})
    EXPECT_EQ(getRepresentation("Склады", v), "") << ToText(v);
}

TEST_F(RepresentationTest, RecordsShowTheirNameOrNumberAndDate) {
  // A name column wins. Without one, the text is "object № number", followed by "от" and the date
  // when there is one: a timestamp prints as DD.MM.YYYY HH:MM and a bare date as DD.MM.YYYY. Dates
  // that do not parse, such as 2024-13-45 and 2023-02-29, are shown raw. With no number, or no row
  // or table found, the id itself is returned.
  struct Case {
    const char* object;
    Value id;
    const char* text;
  } cases[] = {
      {"Склады", Value(int64_t{1}), "Основной склад"},
      {"Склады", Value("1"), "Основной склад"},
      {"Склады", Value(int64_t{2}), "2"},  // no name, no number: the value itself
      {"Поступление", Value(int64_t{1}), "Поступление № 15 от 05.03.2024 14:30"},
      {"Поступление", Value(int64_t{2}), "Поступление № 15 от 05.03.2024"},
      {"Поступление", Value(int64_t{3}), "Поступление № 15"},
      {"Поступление", Value(int64_t{4}), "4"},
      {"Поступление", Value(int64_t{5}), "Поступление № 16 от 05.03.2024"},
      {"Поступление", Value(int64_t{6}), "Поступление № 17 от 2024-13-45 10:00:00"},
      {"Поступление", Value(int64_t{7}), "Поступление № 18 от 29.02.2024"},
      {"Поступление", Value(int64_t{8}), "Поступление № 19 от 2023-02-29"},
      {"Склады", Value("Основной склад"), "Основной склад"},  // a stored name finds no record
      {"Склады", Value(int64_t{99}), "99"},
      {"НетТакойТаблицы", Value(int64_t{1}), "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(getRepresentation(c.object, c.id), c.text) << c.object << " " << ToText(c.id);
}

}  // namespace
}  // namespace vorn::web
