// utf_lower(x): the SQL function list searches fold case with. Unlike SQLite's lower() it
// maps every code point to its Unicode lower case (Cyrillic included). Null gives the
// empty text; numbers and blobs are lower-cased in their text form.
#include <string>

#include "core/unicode.h"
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
  std::string text;
  switch (sqlite3_value_type(arg)) {
    case SQLITE_NULL:
      sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
      return;
    case SQLITE_INTEGER:
      text = std::to_string(sqlite3_value_int64(arg));
      break;
    case SQLITE_FLOAT:
      text = FormatReal(sqlite3_value_double(arg));
      break;
    case SQLITE_BLOB:
      text = BlobText(static_cast<const unsigned char*>(sqlite3_value_blob(arg)), sqlite3_value_bytes(arg));
      break;
    default: {
      const char* data = reinterpret_cast<const char*>(sqlite3_value_text(arg));
      text.assign(data ? data : "", static_cast<size_t>(sqlite3_value_bytes(arg)));
    }
  }
  bool ascii = true;
  for (char& c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (!ascii) text = ToLower(text);
  sqlite3_result_text64(ctx, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

int RegisterUtfLower(sqlite3* db) {
  return sqlite3_create_function_v2(db, "utf_lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                    nullptr, UtfLower, nullptr, nullptr, nullptr);
}

}  // namespace vorn::storage
