// The CSV reader of list import: any text either is refused or reads into records of equal
// width that, written again, read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "web/csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto records = vorn::web::ReadCSV(text);
  if (!records) return 0;
  std::string written;
  for (const auto& record : *records) {
    if (record.size() != records->front().size()) {
      std::fprintf(stderr, "records of different width were accepted\n");
      std::abort();
    }
    // A record of one empty cell is an empty line, which the reader skips.
    if (record.size() == 1 && record[0].empty()) return 0;
    vorn::web::WriteCSVRecord(written, record);
  }
  auto again = vorn::web::ReadCSV(written);
  if (!again || *again != *records) {
    std::fprintf(stderr, "CSV written from read records does not read back the same:\n%s\n", written.c_str());
    std::abort();
  }
  return 0;
}
