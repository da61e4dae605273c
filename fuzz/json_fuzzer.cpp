// The JSON reader: any text either is refused or reads into a value whose JSON text reads
// back into the same value (the same text again), and reads as it does through a whole
// nlohmann document converted afterwards (the same value or the same refusal).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/json.h"
#include "tests/support/json_document_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)vorn::ParseJsonObject(text);
  auto value = vorn::ParseJson(text);
  auto reference = vorn::test::ParseJsonDocument(text);
  if (value.has_value() != reference.has_value() ||
      (value ? vorn::test::Anatomy(*value) != vorn::test::Anatomy(*reference)
             : value.error().message != reference.error().message)) {
    std::fprintf(stderr, "JSON reads otherwise than through a document: %s\n",
                 value ? vorn::test::Anatomy(*value).c_str() : value.error().message.c_str());
    std::abort();
  }
  if (!value) return 0;
  std::string written = vorn::ToJson(*value);
  auto again = vorn::ParseJson(written);
  if (!again || vorn::ToJson(*again) != written) {
    std::fprintf(stderr, "JSON written from a read value does not read back the same: %s\n", written.c_str());
    std::abort();
  }
  return 0;
}
