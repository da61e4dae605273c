// The CSV dialect of export and import: how cells are written, that tricky cells read back
// as written, and which texts are refused with which message.
#include <gtest/gtest.h>

#include "web/csv.h"

namespace vorn::web {
namespace {

// Returns the text WriteCSVRecord appends for one record, including its line break.
std::string Written(const CSVRecord& cells) {
  std::string out;
  WriteCSVRecord(out, cells);
  return out;
}

// A cell is quoted only for ';', a double quote (doubled inside), CR or LF, or leading white space
// including a tab or a no-break space. Trailing blanks, exponent text and an empty cell stay bare.
TEST(CSV, QuotesOnlyTheCellsThatNeedIt) {
  struct Case {
    std::string cell;
    std::string written;
  } cases[] = {
      {"", ""},
      {"Товар 1", "Товар 1"},
      {"trailing ", "trailing "},
      {"1e+06", "1e+06"},
      {"a;b", "\"a;b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"line\nfeed", "\"line\nfeed\""},
      {"carriage\rreturn", "\"carriage\rreturn\""},
      {" leading blank", "\" leading blank\""},
      {"\tleading tab", "\"\tleading tab\""},
      {"\u00A0no-break space", "\"\u00A0no-break space\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Written({c.cell}), c.written + "\n") << c.cell;
  // Cells are joined by ';', so an empty cell leaves two separators side by side.
  EXPECT_EQ(Written({"id", "a;b", "", "x"}), "id;\"a;b\";;x\n");
}

TEST(CSV, TrickyCellsReadBackAsWritten) {
  // Separators, escaped JSON quotes, embedded line breaks, a lone CR, a leading blank, a lone
  // quote and an empty first cell must all come back equal after writing and reading.
  const std::vector<CSVRecord> records = {
      {"id", "Наименование", "Строки"},
      {"1", "a;b", "[{\"Товар\":\"Стол \\\"Люкс\\\"\"}]"},
      {"2", "two\nlines", " leading blank"},
      {"", "\"", "ends with ;"},
      {"3", "", "lone\rreturn"},
  };
  std::string text;
  for (const auto& record : records) WriteCSVRecord(text, record);
  auto read = ReadCSV(text);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, records);
}

// Blank lines are skipped, and CRLF or a final CR ends a record like LF. A missing final break is
// accepted, an empty last cell is kept, and a byte order mark stays part of the first cell.
TEST(CSV, ReadsWhatSpreadsheetsWrite) {
  struct Case {
    std::string text;
    std::vector<CSVRecord> records;
  } cases[] = {
      {"", {}},
      {"\n\r\n\n", {}},
      {"a;b\r\n1;2\r\n", {{"a", "b"}, {"1", "2"}}},
      {"a;b\n\n1;2\n\n", {{"a", "b"}, {"1", "2"}}},
      {"a;b\n1;2", {{"a", "b"}, {"1", "2"}}},
      {"a;b\n1;2\r", {{"a", "b"}, {"1", "2"}}},
      {"a;b\n1;\n", {{"a", "b"}, {"1", ""}}},
      {"a;b\n\"x\r\ny\";\"\"\n", {{"a", "b"}, {"x\ny", ""}}},
      // Carriage returns just before a line break inside quotes belong to the break.
      {"a\n\"x\r\r\ny\r\r\r\n\"\n", {{"a"}, {"x\ny\n"}}},
      {"\xEF\xBB\xBFid;b\n1;2\n", {{"\xEF\xBB\xBFid", "b"}, {"1", "2"}}},
  };
  for (const Case& c : cases) {
    auto read = ReadCSV(c.text);
    ASSERT_TRUE(read) << c.text << ": " << read.error().message;
    EXPECT_EQ(*read, c.records) << c.text;
  }
}

// Empty lines make no room for records: a file of line breaks must not take memory out of
// proportion to what it holds.
TEST(CSV, EmptyLinesReserveNoRecords) {
  // Two million empty lines surround two records; a capacity of at most 3 shows that the result
  // grew with records, not with lines.
  const std::string text = std::string(1'000'000, '\n') + "a;b\r\n\r\n\r\n1;2\n" + std::string(1'000'000, '\n');
  auto read = ReadCSV(text);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, (std::vector<CSVRecord>{{"a", "b"}, {"1", "2"}}));
  EXPECT_LE(read->capacity(), 3u);
}

// Whatever was read, written again, reads back the same.
TEST(CSV, ReadRecordsWrittenAgainReadBackTheSame) {
  // Texts mixing carriage returns inside and outside quotes; the line breaks that reading produces
  // must survive a write and a second read unchanged.
  for (std::string text : {"\"\r\r\n\"", "\"a\rb\";c\r\rd\n", "x\r\r\n\"\r\"\n", " a;\"\r\n\r\"\n"}) {
    auto read = ReadCSV(text);
    ASSERT_TRUE(read) << text << ": " << read.error().message;
    std::string written;
    for (const auto& record : *read) WriteCSVRecord(written, record);
    auto again = ReadCSV(written);
    ASSERT_TRUE(again) << written << ": " << again.error().message;
    EXPECT_EQ(*again, *read) << text;
  }
}

TEST(CSV, RefusesBrokenTextsNamingTheRecord) {
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"a;b\n1\n", "запись 2 (строка 2): полей 1, а в заголовке 2"},
      {"a;b\n1;2;3\n", "запись 2 (строка 2): полей 3, а в заголовке 2"},
      {"a;b\n\n\"x\ny\";2\n1\n", "запись 3 (строка 5): полей 1, а в заголовке 2"},
      {"a;b\n1;x\"y\n",
       "запись 2 (строка 2), поле 2: кавычка внутри поля без кавычек (поле с кавычками должно начинаться с неё)"},
      {"a;b\n \"x\";2\n",
       "запись 2 (строка 2), поле 1: кавычка внутри поля без кавычек (поле с кавычками должно начинаться с неё)"},
      {"a\n\"open\nstill open\n", "запись 2 (строка 2), поле 1: нет закрывающей кавычки"},
      {"a;b\n\"x\"y;2\n",
       "запись 2 (строка 2), поле 1: после закрывающей кавычки ожидается \";\" или конец строки (кавычки внутри "
       "поля удваиваются)"},
  };
  for (const Case& c : cases) {
    auto read = ReadCSV(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().message, c.error) << c.text;
  }
}

}  // namespace
}  // namespace vorn::web
