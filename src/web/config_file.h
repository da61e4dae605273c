#pragma once
// The configuration file read afresh by the parts that follow its edits without a restart:
// report parameters, row-level conditions and print templates.
//
// The text is kept between requests and read again only when the file may have changed:
// another file in its place (device, inode), another size or modification time, or a
// modification so recent that a second edit within the file system's clock tick could
// still go unnoticed. So edits take effect on the next request, and an unchanged file costs
// one status query per request.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/error.h"

namespace vorn::web {

struct ConfigText {
  std::shared_ptr<const std::string> text;  // never null
  // Equal for equal texts read one after another; another number once the text changed.
  uint64_t version = 0;
};

// The text of `path` (./dsl_scripts/main.vorn by default). A file that is missing or cannot
// be read is an error ("open <path>: <reason>", "read <path>: <reason>"), never an empty
// text; an empty file gives the empty text.
Result<ConfigText> ReadConfigText(const std::string& path);
Result<ConfigText> ReadConfigText();

// Values worked out from the configuration text (a report's parameters, a translated print
// template), each computed once per version of the text and key; all of them are dropped
// when the text changes. Safe for concurrent use; `compute` runs outside the lock.
template <class T>
class ConfigDerived {
 public:
  T Get(const ConfigText& config, const std::string& key, const std::function<T(std::string_view text)>& compute) {
    {
      std::lock_guard lock(mu_);
      if (version_ == config.version) {
        auto found = values_.find(key);
        if (found != values_.end()) return found->second;
      }
    }
    T value = compute(*config.text);
    std::lock_guard lock(mu_);
    if (version_ != config.version) {
      values_.clear();
      version_ = config.version;
    }
    values_.insert_or_assign(key, value);
    return value;
  }

 private:
  std::mutex mu_;
  uint64_t version_ = 0;
  std::unordered_map<std::string, T> values_;
};

}  // namespace vorn::web
