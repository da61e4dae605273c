#pragma once
// Regular expressions over UTF-8 text with Unicode classes. The syntax is ICU's; the
// Windows program's engine understands the subset: literal characters, the escapes \s,
// \p{L}, \p{N} and escaped punctuation, classes [...] and [^...] of those, groups (...)
// and the greedy quantifiers + * ?.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// groups[0] is the whole match, groups[i] the i-th group (empty when it took no part).
using RegexReplacer = std::function<std::string(const std::vector<std::string>& groups)>;

// Replaces every match of `pattern` in `text`, left to right, by what `replace` makes of
// its groups. A pattern the engine cannot compile throws std::logic_error.
std::string RegexReplaceAll(std::string_view text, std::string_view pattern, const RegexReplacer& replace);

}  // namespace vorn
