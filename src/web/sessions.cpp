/*
 * Keeps the process-wide session map. NewSessionID turns 16 secure random bytes into a 32-digit
 * hexadecimal identifier. CreateSession purges expired sessions and the login's earlier one, then
 * stores a session that expires kSessionLifetime after now(). GetSession refuses an entry whose
 * expiry is not strictly later than now(). Writers hold the shared mutex exclusively and readers
 * share it; every time comparison goes through now(), so a clock set by SetClock drives expiry.
 */
#include "web/sessions.h"

#include <mutex>

#include "platform/files.h"

namespace vorn::web {

Result<std::string> NewSessionID() {
  unsigned char bytes[16];
  std::string error;
  if (!platform::FillSecureRandom(bytes, sizeof bytes, error))
    return Fail("не удалось получить случайные данные для сессии: " + error);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  id.reserve(32);
  for (unsigned char b : bytes) {
    // Each byte gives two digits, high nibble first: byte 0xA7 becomes "a7", so 16 bytes always
    // yield 32 characters.
    id += kHex[b >> 4];
    id += kHex[b & 0x0f];
  }
  return id;
}

std::chrono::system_clock::time_point SessionStore::now() const {
  // With no clock set, falls back to the system clock.
  return clock_ ? clock_() : std::chrono::system_clock::now();
}

void SessionStore::cleanupUnsafe() {
  auto current = now();
  std::erase_if(sessions_, [&](const auto& entry) { return entry.second.ExpiresAt < current; });
}

Result<std::string> SessionStore::CreateSession(const std::string& login) {
  std::unique_lock lock(mu_);
  cleanupUnsafe();
  std::erase_if(sessions_, [&](const auto& entry) { return entry.second.Login == login; });
  auto id = NewSessionID();
  if (!id) return Fail(id.error());
  sessions_[*id] = Session{*id, login, now() + kSessionLifetime};
  return *id;
}

std::optional<Session> SessionStore::GetSession(const std::string& id) const {
  std::shared_lock lock(mu_);
  auto it = sessions_.find(id);
  // An entry expiring exactly now already counts as ended, yet it stays in the map until a later
  // CreateSession removes it.
  if (it == sessions_.end() || !(now() < it->second.ExpiresAt)) return std::nullopt;
  return it->second;
}

void SessionStore::RemoveSession(const std::string& id) {
  std::unique_lock lock(mu_);
  sessions_.erase(id);
}

size_t SessionStore::GetActiveSessionsCount() const {
  std::shared_lock lock(mu_);
  return sessions_.size();
}

void SessionStore::SetClock(Clock clock) {
  std::unique_lock lock(mu_);
  clock_ = std::move(clock);
}

void SessionStore::Clear() {
  std::unique_lock lock(mu_);
  sessions_.clear();
}

SessionStore& Sessions() {
  static SessionStore store;
  return store;
}

}  // namespace vorn::web
