/*
 * Checks the text form that ToText gives values: reals in shortest round-trip form, switching to
 * exponent notation from 1e+06 upward and below 0.0001, NaN and infinities as fixed words, and a
 * missing value as "<nil>". Lists are shown in brackets, records as map[...] with keys in byte
 * order, and date-times with offset and zone. It also checks that copying a Value shares its
 * record.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/value.h"

namespace vorn {
namespace {

TEST(TextForm, ScalarsAndReals) {
  struct Case {
    Value value;
    std::string text;
  } cases[] = {
      {Value(), "<nil>"},
      {Value(int64_t{-42}), "-42"},
      {Value(3.0), "3"},
      {Value(-3.0), "-3"},
      {Value(0.0), "0"},
      {Value(-0.0), "-0"},
      {Value(999999.0), "999999"},
      {Value(-999999.0), "-999999"},
      {Value(1e-300), "1e-300"},
      {Value(-1e+300), "-1e+300"},
      {Value(2.5), "2.5"},
      {Value(100000.0), "100000"},
      {Value(1000000.0), "1e+06"},
      {Value(1500000.0), "1.5e+06"},
      {Value(123456789.0), "1.23456789e+08"},
      {Value(0.0001), "0.0001"},
      {Value(0.00001), "1e-05"},
      {Value(0.1 + 0.2), "0.30000000000000004"},
      {Value(-0.5), "-0.5"},
      {Value(std::nan("")), "NaN"},
      {Value(std::numeric_limits<double>::infinity()), "+Inf"},
      {Value(-std::numeric_limits<double>::infinity()), "-Inf"},
      {Value(true), "true"},
      {Value(false), "false"},
      {Value("текст"), "текст"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToText(c.value), c.text) << c.text;
}

TEST(TextForm, ListsAndRecordsInByteOrder) {
  ValueList list{Value("a"), Value(1.5), Value()};
  EXPECT_EQ(ToText(Value(list)), "[a 1.5 <nil>]");
  EXPECT_EQ(ToText(Value(ValueList{})), "[]");
  Record record{{"б", Value(2.0)}, {"a", Value("x")}, {"Z", Value(ValueList{Value(1.0)})}};
  // Byte order puts ASCII "Z" before "a", and both before the two-byte Cyrillic "б", whatever
  // order the record was built in.
  EXPECT_EQ(ToText(Value(record)), "map[Z:[1] a:x б:2]");
}

TEST(TextForm, DateTimeWithZone) {
  DateTime t{1769857509, 0, 3 * 3600, "MSK"};  // 2026-01-31 11:05:09 UTC
  EXPECT_EQ(ToText(Value(t)), "2026-01-31 14:05:09 +0300 MSK");
  t.nanos = 250'000'000;
  // Fractional seconds appear only when non-zero and lose their trailing zeros, so 250 000 000 ns
  // gives ".25".
  EXPECT_EQ(ToText(Value(t)), "2026-01-31 14:05:09.25 +0300 MSK");
  DateTime west{0, 0, -5 * 3600 - 30 * 60, "X"};
  // An offset of -5:30 moves epoch zero back to 18:30 on the previous day and prints as -0530.
  EXPECT_EQ(ToText(Value(west)), "1969-12-31 18:30:00 -0530 X");
}

TEST(ValueSharing, CopiesShareListsAndRecords) {
  Value a(Record{{"k", Value(1.0)}});
  Value b = a;
  b.AsRecord()["k"] = Value("changed");
  EXPECT_EQ(ToText(a), "map[k:changed]");
  Value rows = Value::RecordList({Record{{"x", Value(1.0)}}});
  EXPECT_TRUE(rows.AsList().of_records);
}

}  // namespace
}  // namespace vorn
