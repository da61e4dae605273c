#include <gtest/gtest.h>

#include "core/json.h"

namespace vorn {
namespace {

TEST(JsonWrite, ValuesInCanonicalForm) {
  struct Case {
    Value value;
    std::string json;
  } cases[] = {
      {Value(), "null"},
      {Value(3.0), "3"},
      {Value(0.5), "0.5"},
      {Value(1e20), "100000000000000000000"},
      {Value(1e21), "1e+21"},
      {Value(1e-7), "1e-7"},
      {Value(0.000001), "0.000001"},
      {Value(-0.0), "0"},  // "-0" would read back as another number
      {Value(int64_t{7}), "7"},
      {Value("<a href=\"x\">&</a>"), "\"\\u003ca href=\\\"x\\\"\\u003e\\u0026\\u003c/a\\u003e\""},
      {Value("строка\n\t\x01"), "\"строка\\n\\t\\u0001\""},
      {Value(std::string("\xff")), "\"\\ufffd\""},
      // The replacement character itself is a valid character and is kept as it is.
      {Value("\xEF\xBF\xBD"), "\"\xEF\xBF\xBD\""},
      {Value("a\xEF\xBF\xBD" "b\xE2\x82"), "\"a\xEF\xBF\xBD" "b\\ufffd\\ufffd\""},
      {Value(ValueList{Value(1.0), Value("a")}), "[1,\"a\"]"},
      {Value(Record{{"b", Value(true)}, {"a", Value()}}), "{\"a\":null,\"b\":true}"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToJson(c.value), c.json) << c.json;
}

// Written JSON reads back into the same value, whatever the text holds.
TEST(JsonWrite, WrittenTextReadsBackTheSame) {
  for (std::string text : {"-0.0", "[-0, -0e5]", "\"\\ufffd\"", "[\"\xEF\xBF\xBD\xEF\xBF\xBD\", \"\\u2028\"]", "{\"k\\ufffd\": \"\\u0000x\"}"}) {
    auto value = ParseJson(text);
    ASSERT_TRUE(value) << text;
    std::string written = ToJson(*value);
    auto again = ParseJson(written);
    ASSERT_TRUE(again) << written;
    EXPECT_EQ(ToJson(*again), written) << text;
  }
}

TEST(JsonRead, NumbersAreRealsAndObjectsRecords) {
  auto value = ParseJson(R"({"n": 5, "list": [{"a": 1}, {"b": "x"}], "s": "т", "f": false, "z": null})");
  ASSERT_TRUE(value);
  const Record& r = value->AsRecord();
  EXPECT_TRUE(r.at("n").IsReal());
  EXPECT_EQ(r.at("n").AsReal(), 5.0);
  EXPECT_TRUE(r.at("list").AsList().of_records);
  EXPECT_EQ(r.at("s").AsText(), "т");
  EXPECT_TRUE(r.at("z").IsNull());
  EXPECT_EQ(ToJson(*value), R"({"f":false,"list":[{"a":1},{"b":"x"}],"n":5,"s":"т","z":null})");
}

TEST(JsonRead, RejectsBrokenInput) {
  for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "nul"}) EXPECT_FALSE(ParseJson(bad)) << bad;
  EXPECT_FALSE(ParseJsonObject("[1]"));
  // Deep nesting from outside is refused instead of exhausting the stack.
  std::string deep = std::string(200000, '[') + std::string(200000, ']');
  auto refused = ParseJson(deep);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("вложенность глубже 512 уровней"), std::string::npos);
  EXPECT_TRUE(ParseJson(std::string(500, '[') + std::string(500, ']')));
}

}  // namespace
}  // namespace vorn
