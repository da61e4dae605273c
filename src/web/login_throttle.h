#pragma once
// Slows password guessing down: failed sign-ins are counted per login and per client
// address; past a few failures the login (or the address) is locked for a time that
// doubles with every further failure, up to a quarter of an hour. While locked, sign-in is
// refused without the password being checked. A successful sign-in clears the login's
// count and the address's count.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace vorn::web {

// Failures allowed before a lock: per login, per client address (an office behind one
// address holds many users).
inline constexpr int kLoginFailuresAllowed = 5;
inline constexpr int kAddressFailuresAllowed = 20;
inline constexpr std::chrono::seconds kFirstLock{2};
inline constexpr std::chrono::seconds kLongestLock{900};
// A count with no failure for this long starts afresh.
inline constexpr std::chrono::seconds kFailureMemory{3600};

class LoginThrottle {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Seconds to wait when the login or the address is locked now.
  std::optional<int64_t> LockedFor(const std::string& login, const std::string& address);
  void Failed(const std::string& login, const std::string& address);
  void Succeeded(const std::string& login, const std::string& address);

  void SetClock(Clock clock);
  void Clear();

 private:
  struct Count {
    int failures = 0;
    std::chrono::steady_clock::time_point last;
    std::chrono::steady_clock::time_point locked_until;
  };
  std::chrono::steady_clock::time_point now() const;
  void fail(std::map<std::string, Count>& counts, const std::string& key, int allowed);
  std::optional<int64_t> lockedFor(std::map<std::string, Count>& counts, const std::string& key);

  std::mutex mu_;
  std::map<std::string, Count> logins_;
  std::map<std::string, Count> addresses_;
  Clock clock_;
};

// The process-wide throttle of "/login".
LoginThrottle& LoginAttempts();

// The refusal shown while locked.
std::string LockedMessage(int64_t seconds);

}  // namespace vorn::web
