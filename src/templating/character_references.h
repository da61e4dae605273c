#pragma once
// Character references (&amp; &#34; &#x22; &quot ...) in attribute values, decoded as a
// browser decodes them, so that the script, style or URL inside an attribute is read
// exactly as the browser will read it.
#include <span>
#include <string>
#include <string_view>

namespace vorn::tmpl {

struct NamedReference {
  std::string_view name;  // without the "&"; some names end in ";", their legacy forms do not
  std::string_view text;  // UTF-8
};

// The standard's named references, sorted by name (html_entities.cpp, generated).
std::span<const NamedReference> NamedReferences();

// A Latin letter or digit, whatever the C locale says.
bool IsAsciiAlnum(char c);

// The text of an attribute value after its character references are replaced.
std::string DecodeAttributeValue(std::string_view raw);

}  // namespace vorn::tmpl
