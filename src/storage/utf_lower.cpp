// utf_lower(x): the SQL function list searches fold case with. Unlike SQLite's lower() it
// maps every code point to its Unicode lower case (Cyrillic included). Null gives the
// empty text; numbers and blobs are lower-cased in their text form.
#include <string>
#include <string_view>

#include "core/unicode.h"
#include "core/utf8.h"
#include "core/value.h"
#include "storage/database.h"

namespace vorn::storage {
namespace {

std::string BlobText(const unsigned char* bytes, int size) {
  std::string text = "[";
  for (int i = 0; i < size; ++i) {
    if (i > 0) text += ' ';
    text += std::to_string(bytes[i]);
  }
  return text + "]";
}

void UtfLower(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* arg = argv[0];
  std::string converted;  // the text form of a number or blob
  std::string_view input;
  switch (sqlite3_value_type(arg)) {
    case SQLITE_NULL:
      sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
      return;
    case SQLITE_INTEGER:
      input = converted = std::to_string(sqlite3_value_int64(arg));
      break;
    case SQLITE_FLOAT:
      input = converted = FormatReal(sqlite3_value_double(arg));
      break;
    case SQLITE_BLOB:
      input = converted =
          BlobText(static_cast<const unsigned char*>(sqlite3_value_blob(arg)), sqlite3_value_bytes(arg));
      break;
    default: {
      const char* data = reinterpret_cast<const char*>(sqlite3_value_text(arg));
      input = std::string_view(data ? data : "", static_cast<size_t>(sqlite3_value_bytes(arg)));
    }
  }
  // Per code point, without intermediate strings: this runs once per row and column of
  // every search. Invalid bytes become U+FFFD, as everywhere else in the system.
  thread_local std::string lowered;
  lowered.clear();
  for (size_t i = 0; i < input.size();) {
    char c = input[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      lowered += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      ++i;
      continue;
    }
    AppendUtf8(lowered, ToLower(DecodeUtf8At(input, i)));
  }
  sqlite3_result_text64(ctx, lowered.data(), lowered.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

int RegisterUtfLower(sqlite3* db) {
  return sqlite3_create_function_v2(db, "utf_lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                    nullptr, UtfLower, nullptr, nullptr, nullptr);
}

}  // namespace vorn::storage
