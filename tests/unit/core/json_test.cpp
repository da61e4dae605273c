#include <gtest/gtest.h>

#include "core/json.h"
#include "support/json_document_reading.h"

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

std::string Nested(int levels, const std::string& inner = "") {
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

// The reader builds values straight from the parser's events; every text reads as it does
// through a whole nlohmann document converted afterwards: the same value, kind for kind and
// bit for bit, or the same refusal.
TEST(JsonRead, ReadsAsTheDocumentConversion) {
  const std::vector<std::string> texts = {
      // numbers: integers, reals, the limits of 64-bit integers and beyond, overflow
      "0", "-0", "5", "-5", "1.5", "-0.0", "0.1", "1E2", "1e-400", "1e400", "-1e400", "9007199254740993",
      "-9007199254740993", "9223372036854775807", "9223372036854775808", "-9223372036854775808",
      "-9223372036854775809", "18446744073709551615", "18446744073709551616", "123456789012345678901234567890",
      "01", "1.", ".5", "-", "+1", "NaN", "Infinity", "[1e999]",
      // strings: escapes, surrogate pairs, lone surrogates, raw control characters, bad UTF-8
      R"("")", R"("a\n\t\"\\\/\u0041\u00e9\u0000")", R"("\ud83d\ude00")", R"("\ud800")", R"("\udc00x")",
      R"("\x")", "\"\x01\"", "\"\xff\"", "\"\xc3\x28\"", "\"\xc0\xaf\"", "\"\xed\xa0\x80\"",
      "\"\xf4\x90\x80\x80\"", "\"тест\"", "\"abc",
      // nesting, lists of records, repeated keys
      "[]", "{}", "[{}]", "[{},1]", "[1,{}]", "[[{}]]", R"({"a":1,"a":2})", R"({"b":[{"x":null}],"a":{"c":true}})",
      R"([{"Товар":"Стол","Количество":2,"Цена":100.5},{"Товар":"Стул","Количество":4,"Цена":20}])",
      R"({"a":{"b":[1]},"a":{"c":2}})",
      // broken texts, trailing content, comments, a byte order mark, blanks
      "", " ", "{", "[1,]", "nul", "tru", "1 2", R"({"a":1}x)", "[1,2", R"({"a" 1})", R"({1:2})", "/* c */ 1",
      "\xEF\xBB\xBF{}", " \t\n[ 1 , 2 ]\r\n", std::string("[1]\0", 4),
      // nesting at and beyond the limit; a syntax error is told before the depth
      Nested(513), Nested(514), Nested(513, "1"), Nested(512, "{}"), Nested(512, R"({"a":1})"), Nested(600, "x"),
      Nested(600) + "x", "[" + Nested(600) + ",", "{\"a\":" + Nested(513) + ",\"a\":1}",
      "{\"a\":1,\"a\":" + Nested(513) + "}", "{\"a\":[" + Nested(513) + "],\"b\":" + Nested(513) + ",\"a\":0}",
      "{\"a\":{\"k\":" + Nested(513) + ",\"k\":2},\"a\":3}", "[" + Nested(513) + "," + Nested(2) + "]"};
  for (const std::string& text : texts) {
    auto read = ParseJson(text);
    auto reference = test::ParseJsonDocument(text);
    const std::string shown = text.substr(0, 80);
    ASSERT_EQ(read.has_value(), reference.has_value()) << shown << ": " << (read ? "" : read.error().message)
                                                       << (reference ? "" : reference.error().message);
    if (read) EXPECT_EQ(test::Anatomy(*read), test::Anatomy(*reference)) << shown;
    else EXPECT_EQ(read.error().message, reference.error().message) << shown;
  }
}

}  // namespace
}  // namespace vorn
