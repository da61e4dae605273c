/*
 * Counts failed sign-ins in two maps, one keyed by login and one by client address, guarded by one
 * mutex. Failed raises both counts and may set a lock. LockedFor asks both maps and reports the
 * longer wait, and Succeeded drops both entries. All times come from now(), so a clock given to
 * SetClock drives both expiry and locking.
 */
#include "web/login_throttle.h"

#include <algorithm>

namespace vorn::web {

std::chrono::steady_clock::time_point LoginThrottle::now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

std::optional<int64_t> LoginThrottle::lockedFor(std::map<std::string, Count>& counts, const std::string& key) {
  auto found = counts.find(key);
  if (found == counts.end()) return std::nullopt;
  auto current = now();
  // An entry is forgotten only when its last failure is older than kFailureMemory and its lock is
  // also over.
  if (current - found->second.last > kFailureMemory && current >= found->second.locked_until) {
    counts.erase(found);
    return std::nullopt;
  }
  if (current >= found->second.locked_until) return std::nullopt;
  // Rounded up, so 1.2 s left reports 2.
  auto left = std::chrono::ceil<std::chrono::seconds>(found->second.locked_until - current);
  return std::max<int64_t>(1, left.count());
}

void LoginThrottle::fail(std::map<std::string, Count>& counts, const std::string& key, int allowed) {
  // Bounded memory: a flood of made-up logins forgets the oldest counts first.
  constexpr size_t kMaxCounts = 100000;
  // At 100000 entries a new key evicts the entry with the oldest last failure, found by a linear
  // scan; a known key evicts nothing.
  if (counts.size() >= kMaxCounts && !counts.contains(key)) {
    auto oldest = std::min_element(counts.begin(), counts.end(),
                                   [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
    counts.erase(oldest);
  }
  Count& count = counts[key];
  auto current = now();
  // A stale count restarts from zero, its lock included.
  if (count.failures > 0 && current - count.last > kFailureMemory) count = Count{};
  ++count.failures;
  count.last = current;
  int over = count.failures - allowed + 1;  // the allowed-th failure locks for the first time
  if (over <= 0) return;
  // For a login (5 allowed), the 5th failure locks 2 s, the 6th 4 s and the 9th 32 s; from the
  // 14th on, 1024 s is cut to 900 s. The shift stops at 20.
  auto lock = kFirstLock * (int64_t{1} << std::min(over - 1, 20));
  count.locked_until = current + std::min<std::chrono::seconds>(lock, kLongestLock);
}

std::optional<int64_t> LoginThrottle::LockedFor(const std::string& login, const std::string& address) {
  std::lock_guard lock(mu_);
  auto by_login = lockedFor(logins_, login);
  auto by_address = lockedFor(addresses_, address);
  if (by_login && by_address) return std::max(*by_login, *by_address);
  return by_login ? by_login : by_address;
}

void LoginThrottle::Failed(const std::string& login, const std::string& address) {
  std::lock_guard lock(mu_);
  fail(logins_, login, kLoginFailuresAllowed);
  fail(addresses_, address, kAddressFailuresAllowed);
}

void LoginThrottle::Succeeded(const std::string& login, const std::string& address) {
  std::lock_guard lock(mu_);
  logins_.erase(login);
  addresses_.erase(address);
}

void LoginThrottle::SetClock(Clock clock) {
  std::lock_guard lock(mu_);
  clock_ = std::move(clock);
}

void LoginThrottle::Clear() {
  std::lock_guard lock(mu_);
  logins_.clear();
  addresses_.clear();
}

LoginThrottle& LoginAttempts() {
  static LoginThrottle throttle;
  return throttle;
}

std::string LockedMessage(int64_t seconds) {
  return "Слишком много неудачных попыток входа. Повторите через " + std::to_string(seconds) + " с.";
}

}  // namespace vorn::web
