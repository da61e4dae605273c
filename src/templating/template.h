#pragma once
// Page templates: a small template language ({{.Field}}, pipelines, if/range/with,
// define/template/block, variables, functions) rendering `Value` data to HTML. Every
// interpolation is escaped for the place of the page it lands in (text, attribute, URL,
// script, style); a value marked as trusted HTML ("safe") goes into text unescaped.
//
// A TemplateSet is immutable once parsed and may be rendered by many threads at once.
// Errors are values: parse errors name the file and line, execution errors also the
// action that failed.
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/value.h"

namespace vorn {

namespace tmpl {
struct Program;
}

// A value inside template execution: a `Value`, possibly marked as trusted HTML.
struct TemplateValue {
  Value value;
  bool safe_html = false;

  TemplateValue() = default;
  TemplateValue(Value v) : value(std::move(v)) {}
  static TemplateValue SafeHtml(std::string html) {
    TemplateValue v(Value(std::move(html)));
    v.safe_html = true;
    return v;
  }
};

// An argument of a template function: a value lent for the duration of the call (a value
// of the page data, a constant of the template or a value built during the render).
struct TemplateArg {
  const Value& value;
  bool safe_html = false;

  TemplateArg(const Value& v, bool safe) : value(v), safe_html(safe) {}
  TemplateArg(const TemplateValue& v) : value(v.value), safe_html(v.safe_html) {}
};

using TemplateArgs = std::span<const TemplateArg>;
// A template function; its error message is reported as the failure of the calling action.
using TemplateFunction = std::function<Result<TemplateValue>(TemplateArgs args)>;
// Functions by name; they come before the built-ins of the same name.
using TemplateFunctions = std::map<std::string, TemplateFunction, std::less<>>;

struct TemplateSource {
  std::string name;  // the file name; its top-level text becomes the template of this name
  std::string text;
};

class TemplateSet {
 public:
  // The template run by Render without a name: the first source's.
  const std::string& Name() const;
  bool Has(std::string_view name) const;

 private:
  friend Result<TemplateSet> ParseTemplates(const std::vector<TemplateSource>&, const TemplateFunctions&);
  friend Status RenderInto(std::string&, const TemplateSet&, std::string_view, const Value&);
  std::shared_ptr<const tmpl::Program> program_;
};

// Parses the sources in order into one set: {{define}} and {{block}} in any source are
// visible to all. A later non-empty definition of a name replaces an earlier one.
Result<TemplateSet> ParseTemplates(const std::vector<TemplateSource>& sources,
                                   const TemplateFunctions& functions = {});

// Renders the set's main template (or the named one) with `data` as dot.
Result<std::string> Render(const TemplateSet& set, const Value& data);
Result<std::string> Render(const TemplateSet& set, std::string_view name, const Value& data);
// As Render, appending to `out`; on failure `out` keeps what was produced before the error
// (a page ends where the error stood).
Status RenderInto(std::string& out, const TemplateSet& set, std::string_view name, const Value& data);

// The function table of the page templates: "dict", "add", "sub", "multiply", "fmt",
// "split", "safe", "truncate".
const TemplateFunctions& PageFunctions();

}  // namespace vorn
