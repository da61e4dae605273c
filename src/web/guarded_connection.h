#pragma once
// One client connection as the HTTP server reads it, with the limits that keep slow or
// hostile clients from holding the server:
//  - the whole header section of a request must arrive within kHeaderSeconds, and the
//    whole body within kBodySeconds (a client trickling a byte every few seconds is cut
//    off instead of holding a worker for ever);
//  - the header section holds at most kMaxHeaderLines lines and kMaxHeaderBytes bytes
//    (the request is answered 431 and the connection closed);
//  - one client address holds at most kConnectionsPerAddress connections at once (more are
//    answered 503 at once);
//  - a kept-alive connection waiting idle for its next request is closed at once while
//    the workers are nearly all busy, so idle browsers never keep new clients waiting.
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include <httplib.h>

namespace vorn::web {

inline constexpr std::chrono::seconds kHeaderSeconds{10};
inline constexpr std::chrono::seconds kBodySeconds{120};
inline constexpr std::chrono::seconds kReadSeconds{5};
inline constexpr std::chrono::seconds kWriteSeconds{5};
inline constexpr size_t kMaxHeaderLines = 100;
inline constexpr size_t kMaxHeaderBytes = 64 * 1024;
inline constexpr size_t kConnectionsPerAddress = 64;

class GuardedStream : public httplib::Stream {
 public:
  explicit GuardedStream(socket_t sock);

  // Starts the next request: the header limits and deadline apply from now.
  void StartRequest();
  // Waits up to `idle` for the next request to begin; false when none came or the peer left.
  bool WaitForRequest(std::chrono::milliseconds idle) const;
  // Whether the current request broke a header limit (then the connection is closed).
  bool HeadersTooLarge() const { return too_large_; }

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return sock_; }

 private:
  using Clock = std::chrono::steady_clock;
  // Counts the bytes handed to the reader while the header section lasts; returns how
  // many of `n` belong to this request so far, or stops at a broken limit.
  size_t account(const char* data, size_t n);

  socket_t sock_;
  char buffer_[4096];
  size_t begin_ = 0;
  size_t end_ = 0;
  bool in_headers_ = true;
  bool too_large_ = false;
  size_t header_bytes_ = 0;
  size_t header_lines_ = 0;
  size_t line_length_ = 0;
  Clock::time_point deadline_;
};

// Whether the last header read on this thread broke a header limit (the error answer is
// then 431 instead of the library's 400).
bool HeaderLimitBroken();

// Counts the open connections of each client address.
class AddressSlots {
 public:
  // Takes a slot for `address`; false when it holds kConnectionsPerAddress already.
  bool Take(const std::string& address);
  void Give(const std::string& address);

 private:
  std::mutex mu_;
  std::map<std::string, size_t> open_;
};

// The peer address of a connected socket as text ("" when unknown).
std::string PeerAddress(socket_t sock);

}  // namespace vorn::web
