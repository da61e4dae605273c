#pragma once
// The in-memory session store: one process-wide map from session identifier to session,
// behind one reader-writer lock. A restart ends every session; a login holds at most one.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>

#include "core/error.h"

namespace vorn::web {

inline constexpr const char* kSessionCookie = "vorn_session";
inline constexpr std::chrono::seconds kSessionLifetime{86400};

struct Session {
  std::string ID;  // 32 lower-case hexadecimal digits
  std::string Login;
  std::chrono::system_clock::time_point ExpiresAt;
};

class SessionStore {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // Removes expired sessions and any earlier session of `login`, then stores a new one.
  Result<std::string> CreateSession(const std::string& login);
  // The session if it exists and has not expired.
  std::optional<Session> GetSession(const std::string& id) const;
  void RemoveSession(const std::string& id);
  // Includes expired sessions that no login has cleaned up yet.
  size_t GetActiveSessionsCount() const;

  // Replaces the clock (tests move time forward to expire sessions).
  void SetClock(Clock clock);
  void Clear();

 private:
  // Only while mu_ is held exclusively.
  void cleanupUnsafe();
  std::chrono::system_clock::time_point now() const;

  mutable std::shared_mutex mu_;
  std::map<std::string, Session> sessions_;
  Clock clock_;
};

// The process-wide store.
SessionStore& Sessions();

// 16 bytes from the operating system's secure random source as 32 hexadecimal digits.
Result<std::string> NewSessionID();

}  // namespace vorn::web
