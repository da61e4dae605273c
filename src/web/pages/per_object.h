#pragma once
// Values that pages make from one configured object alone (a form's layout), made at the
// object's first request and shared read-only by the requests after it. The registry hands
// out each version of an object's configuration as an object of its own, so a value stays
// right while its object is registered; values of objects the registry no longer holds are
// dropped when another value is made. Safe for concurrent use; `make` runs outside the lock.
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "metadata/metadata.h"

namespace vorn::web {

template <class T>
class PerObject {
 public:
  using Make = std::function<std::shared_ptr<const T>(const ObjectMetadata& object)>;

  std::shared_ptr<const T> Get(const std::shared_ptr<const ObjectMetadata>& object, const Make& make) {
    {
      std::lock_guard lock(mu_);
      if (auto found = values_.find(object.get()); found != values_.end()) return found->second.value;
    }
    std::shared_ptr<const T> value = make(*object);
    std::lock_guard lock(mu_);
    std::erase_if(values_, [](const auto& entry) { return entry.second.object.use_count() == 1; });
    return values_.try_emplace(object.get(), Entry{object, std::move(value)}).first->second.value;
  }

 private:
  struct Entry {
    std::shared_ptr<const ObjectMetadata> object;  // keeps the key's address from being reused
    std::shared_ptr<const T> value;
  };
  std::mutex mu_;
  std::unordered_map<const ObjectMetadata*, Entry> values_;
};

}  // namespace vorn::web
