/*
 * Answers case and property questions by binary search over tables from unicode_tables.inc.
 * Properties are inclusive code point ranges and case mappings are single from-to pairs, and the
 * searches need each table sorted by its first field with ranges that do not overlap.
 */
#include <algorithm>
#include <span>

#include "core/unicode_portable.h"

namespace vorn::portable {
namespace {

struct Range {
  char32_t first, last;
};
struct CaseMapping {
  char32_t from, to;
};

#include "unicode_tables.inc"

// The range found is the first one whose start is above cp, and cp belongs to the range before it
// if that range reaches cp. Ranges {0x30,0x39},{0x41,0x5A} with cp 0x40: the search finds
// {0x41..}, the range before it ends at 0x39, so the result is false.
bool InRanges(std::span<const Range> ranges, char32_t cp) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), cp, [](char32_t c, const Range& r) { return c < r.first; });
  return it != ranges.begin() && cp <= std::prev(it)->last;
}

char32_t Map(std::span<const CaseMapping> mappings, char32_t cp) {
  auto it = std::lower_bound(mappings.begin(), mappings.end(), cp,
                             [](const CaseMapping& m, char32_t c) { return m.from < c; });
  return it != mappings.end() && it->from == cp ? it->to : cp;
}

}  // namespace

char32_t ToUpper(char32_t cp) { return Map(kUpper, cp); }
char32_t ToLower(char32_t cp) { return Map(kLower, cp); }
bool IsLetter(char32_t cp) { return InRanges(kLetters, cp); }
bool IsDigit(char32_t cp) { return InRanges(kDigits, cp); }
bool IsNumber(char32_t cp) { return InRanges(kNumbers, cp); }
bool IsSpace(char32_t cp) { return InRanges(kSpaces, cp); }
bool IsRegexSpace(char32_t cp) { return IsSpace(cp); }

}  // namespace vorn::portable
