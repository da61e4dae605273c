#pragma once
// The page templates embedded in the executable (folder "templates/") and the embedded
// static folder. Template sets carry the page function table. The embedded files never
// change while the process runs, so each set is parsed once and then shared; the loaders
// may be called from any number of threads.
#include <optional>
#include <string_view>

#include "core/embedded.h"
#include "templating/template.h"

namespace vorn {

// The set named after `file`, parsed from the embedded "templates/" + file.
Result<TemplateSet> GetTemplate(std::string_view file);

// The set named after `layout`, parsed from the embedded layout, sidebar and content files
// (in that order); rendering it runs the layout.
Result<TemplateSet> GetLayoutTemplate(std::string_view layout, std::string_view sidebar, std::string_view content);

// The embedded static folder, rooted at "static/": Open("css/main.css") gives the bytes of
// static/css/main.css. Paths are looked up as given (no file system is involved).
class StaticFS {
 public:
  std::optional<std::string_view> Open(std::string_view path) const;
  const EmbeddedFiles& Files() const;
};

StaticFS GetStaticFS();

}  // namespace vorn
