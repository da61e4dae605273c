/*
 * Runs RegexReplaceAll on ICU. The pattern and subject are opened as UTF-8 UTexts, findNext steps
 * through the subject, and each match's groups are cut from the original bytes for the replacer,
 * while the text between matches is copied unchanged. Over a UTF-8 UText, ICU reports positions as
 * byte offsets into `text`, so substr takes them directly.
 */
#include <memory>
#include <stdexcept>

#include <unicode/uregex.h>
#include <unicode/utext.h>

#include "core/unicode_regex.h"

namespace vorn {
namespace {

struct UTextCloser {
  void operator()(UText* text) const { utext_close(text); }
};
struct RegexCloser {
  void operator()(URegularExpression* regex) const { uregex_close(regex); }
};

}  // namespace

std::string RegexReplaceAll(std::string_view text, std::string_view pattern, const RegexReplacer& replace) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, UTextCloser> pattern_text(
      utext_openUTF8(nullptr, pattern.data(), static_cast<int64_t>(pattern.size()), &status));
  std::unique_ptr<URegularExpression, RegexCloser> regex(
      uregex_openUText(pattern_text.get(), 0, nullptr, &status));
  std::unique_ptr<UText, UTextCloser> subject(
      utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
  // ICU calls return at once when status already holds an error, so one check after the three
  // opens reports the first failure, such as a pattern that does not compile.
  if (U_FAILURE(status)) throw std::logic_error(std::string("регулярное выражение: ") + u_errorName(status));
  uregex_setUText(regex.get(), subject.get(), &status);
  int32_t group_count = uregex_groupCount(regex.get(), &status);

  std::string out;
  int64_t copied = 0;
  while (U_SUCCESS(status) && uregex_findNext(regex.get(), &status)) {
    std::vector<std::string> groups;
    for (int32_t group = 0; group <= group_count; ++group) {
      int64_t begin = uregex_start64(regex.get(), group, &status);
      int64_t end = uregex_end64(regex.get(), group, &status);
      // A group that took no part in the match reports start -1.
      groups.emplace_back(begin < 0 ? std::string_view() : text.substr(begin, end - begin));
    }
    int64_t begin = uregex_start64(regex.get(), 0, &status);
    out.append(text.substr(copied, begin - copied));
    out += replace(groups);
    copied = uregex_end64(regex.get(), 0, &status);
  }
  if (U_FAILURE(status)) throw std::logic_error(std::string("регулярное выражение: ") + u_errorName(status));
  out.append(text.substr(copied));
  return out;
}

}  // namespace vorn
