#pragma once
// Escaping for markup that is assembled as text rather than through the page templates.
#include <string>
#include <string_view>

namespace vorn {

// "&", "'", "<", ">" and "\"" as "&amp;", "&#39;", "&lt;", "&gt;" and "&#34;": safe inside
// element text and inside quoted attribute values.
std::string EscapeHTML(std::string_view text);

}  // namespace vorn
