/*
 * Parses template sources into one shared, immutable program and renders its templates by name.
 * The caller's functions go in first and built-ins fill only names still free. Every source is
 * then parsed in order, and the first failure aborts the whole set. RenderInto looks a template up
 * and executes it into `out`. Render returns the text, and the unnamed Render uses the first
 * source's name.
 */
#include "templating/template.h"

#include <fmt/format.h>

#include "templating/builtins.h"
#include "templating/exec.h"
#include "templating/parser.h"

namespace vorn {

const std::string& TemplateSet::Name() const {
  // A default-constructed set has no program, so the reference returned points at this static
  // empty text.
  static const std::string none;
  return program_ ? program_->main : none;
}

bool TemplateSet::Has(std::string_view name) const {
  return program_ && program_->templates.find(name) != program_->templates.end();
}

Result<TemplateSet> ParseTemplates(const std::vector<TemplateSource>& sources, const TemplateFunctions& functions) {
  if (sources.empty()) return Fail("нет ни одного шаблона для разбора");
  auto program = std::make_shared<tmpl::Program>();
  program->main = sources.front().name;
  program->functions = functions;
  for (const auto& [name, fn] : tmpl::BuiltinFunctions()) {
    // Emplace fails when the caller already supplied that name: the caller's function stays and
    // the name is recorded in replaced_builtins.
    if (!program->functions.emplace(name, fn).second) program->replaced_builtins.insert(name);
  }
  for (const auto& source : sources) {
    if (auto ok = tmpl::ParseSource(*program, source); !ok) return Fail(ok.error());
  }
  TemplateSet set;
  set.program_ = std::move(program);
  return set;
}

Status RenderInto(std::string& out, const TemplateSet& set, std::string_view name, const Value& data) {
  if (!set.program_) return Fail("набор шаблонов пуст");
  auto it = set.program_->templates.find(name);
  if (it == set.program_->templates.end()) return Fail(fmt::format("шаблон \"{}\" не определён", name));
  return tmpl::Execute(*set.program_, *it->second, data, out);
}

Result<std::string> Render(const TemplateSet& set, std::string_view name, const Value& data) {
  std::string out;
  if (auto ok = RenderInto(out, set, name, data); !ok) return Fail(ok.error());
  return out;
}

Result<std::string> Render(const TemplateSet& set, const Value& data) { return Render(set, set.Name(), data); }

}  // namespace vorn
