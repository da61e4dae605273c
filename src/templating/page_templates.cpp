/*
 * Loads page templates from the files embedded in the executable and hands out parsed sets.
 * ParseEmbedded gathers the named files in order and parses them with the page function table.
 * Cached keeps each successful set in a shared map keyed by its file list, so the public loaders
 * parse a given combination only once.
 */
#include "templating/page_templates.h"

#include <map>
#include <mutex>
#include <shared_mutex>

#include <fmt/format.h>

namespace vorn {

namespace {

// Stops at the first file that is not embedded, so a set is parsed only when all of its files are
// present. The sources keep the order of `files`.
Result<TemplateSet> ParseEmbedded(const std::vector<std::string_view>& files) {
  std::vector<TemplateSource> sources;
  for (auto file : files) {
    auto text = FindEmbedded(templates::Files(), file);
    if (!text) return Fail(fmt::format("шаблон {} не найден среди встроенных файлов", file));
    sources.push_back({std::string(file), std::string(*text)});
  }
  return ParseTemplates(sources, PageFunctions());
}

// Parsed sets by the names of their files joined with "|"; failures are not kept.
Result<TemplateSet> Cached(const std::vector<std::string_view>& files) {
  // A shared lock serves cache hits and a unique lock serves insertion, so readers don't block
  // each other.
  static std::shared_mutex mutex;
  static std::map<std::string, TemplateSet, std::less<>> cache;
  // The key keeps file order, so ("a","b") gives "a|b|" and ("b","a") gives "b|a|": two different
  // entries.
  std::string key;
  for (auto file : files) key += std::string(file) + "|";
  {
    std::shared_lock lock(mutex);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
  }
  // Parsing runs outside any lock, so two threads may both parse the same set. emplace keeps the
  // entry that was inserted first, and both threads get that one.
  auto set = ParseEmbedded(files);
  // A failure is returned without being stored, so the next call parses again.
  if (!set) return set;
  std::unique_lock lock(mutex);
  return cache.emplace(key, *set).first->second;
}

}  // namespace

Result<TemplateSet> GetTemplate(std::string_view file) { return Cached({file}); }

Result<TemplateSet> GetLayoutTemplate(std::string_view layout, std::string_view sidebar, std::string_view content) {
  return Cached({layout, sidebar, content});
}

std::optional<std::string_view> StaticFS::Open(std::string_view path) const {
  return FindEmbedded(static_files::Files(), path);
}

const EmbeddedFiles& StaticFS::Files() const { return static_files::Files(); }

StaticFS GetStaticFS() { return StaticFS{}; }

}  // namespace vorn
