#pragma once
// Files compiled into the executable (see cmake/embed.cmake): each bundle is a table from
// a path relative to its folder ("css/main.css") to the file's bytes, which live for the
// whole process.
#include <map>
#include <optional>
#include <string_view>

namespace vorn {

using EmbeddedFiles = std::map<std::string_view, std::string_view>;

namespace static_files { const EmbeddedFiles& Files(); }     // assets/static + vendor/
namespace templates { const EmbeddedFiles& Files(); }        // assets/templates
namespace default_config { const EmbeddedFiles& Files(); }   // assets/default_config

inline std::optional<std::string_view> FindEmbedded(const EmbeddedFiles& files, std::string_view path) {
  auto it = files.find(path);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

}  // namespace vorn
