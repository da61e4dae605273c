/*
 * Wraps a client socket as an httplib::Stream that reads through a 4096-byte buffer and counts
 * header bytes and lines as the server consumes them. StartRequest must run before each request:
 * it resets the counters, sets the header deadline, and clears the per-thread flag behind
 * HeaderLimitBroken. account switches the deadline to the body deadline once the blank line ends
 * the headers. Once a header limit breaks, every later read fails. AddressSlots keeps a count of
 * open connections per client address under a mutex; each successful Take is meant to be matched
 * by a Give.
 */
#include "web/guarded_connection.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace vorn::web {
namespace {

#ifdef _WIN32
using AddressLength = int;
// Windows has no MSG_NOSIGNAL flag and polls with WSAPoll. Interrupted always answers false there,
// so the retry loops run only once.
constexpr int kNoSignal = 0;
int PollOne(pollfd* fd, int wait_ms) { return ::WSAPoll(fd, 1, wait_ms); }
bool Interrupted() { return false; }  // Windows sockets are not interrupted by signals
#else
using AddressLength = socklen_t;
// MSG_NOSIGNAL keeps a send to a peer that has closed from raising SIGPIPE; the send returns an
// error instead.
constexpr int kNoSignal = MSG_NOSIGNAL;
int PollOne(pollfd* fd, int wait_ms) { return ::poll(fd, 1, wait_ms); }
bool Interrupted() { return errno == EINTR; }
#endif

// At most INT_MAX bytes per call: the Windows socket calls take an int.
int ChunkSize(size_t size) { return static_cast<int>(std::min<size_t>(size, INT_MAX)); }

// The flag lives per thread, so HeaderLimitBroken reports what the last stream used on this thread
// recorded. StartRequest clears it.
thread_local bool header_limit_broken = false;

// Waits for `events` on the socket for at most `wait`; true when they came.
bool PollFor(socket_t sock, short events, std::chrono::milliseconds wait) {
  // A deadline that has already passed arrives here as a negative wait and fails without polling.
  if (wait.count() < 0) return false;
  pollfd fd{sock, events, 0};
  int ready;
  do {
    ready = PollOne(&fd, static_cast<int>(wait.count()));
  } while (ready < 0 && Interrupted());
  // POLLHUP and POLLERR also count as ready, so the caller's recv or send reports the closure or
  // error instead of waiting out the timeout.
  return ready > 0 && (fd.revents & (events | POLLHUP | POLLERR)) != 0;
}

std::string AddressText(const sockaddr_storage& address, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
    port = ntohs(in.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& in = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &in.sin6_addr, text, sizeof text);
    port = ntohs(in.sin6_port);
  }
  // The buffer starts zeroed, so an address family other than IPv4 or IPv6 yields "" and leaves
  // `port` unchanged.
  return text;
}

}  // namespace

GuardedStream::GuardedStream(socket_t sock) : sock_(sock) { StartRequest(); }

void GuardedStream::StartRequest() {
  in_headers_ = true;
  too_large_ = false;
  header_bytes_ = header_lines_ = line_length_ = 0;
  deadline_ = Clock::now() + kHeaderSeconds;
  header_limit_broken = false;
}

bool GuardedStream::WaitForRequest(std::chrono::milliseconds idle) const {
  return begin_ < end_ || PollFor(sock_, POLLIN, idle);
}

bool GuardedStream::is_readable() const {
  if (begin_ < end_) return true;
  // Each wait is capped by what remains of the deadline and by kReadSeconds. With 3 s left it
  // waits 3 s; with 100 s left on a body it waits 5 s.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
  return PollFor(sock_, POLLIN, std::min<std::chrono::milliseconds>(left, kReadSeconds));
}

bool GuardedStream::is_writable() const { return PollFor(sock_, POLLOUT, kWriteSeconds); }

size_t GuardedStream::account(const char* data, size_t n) {
  if (!in_headers_) return n;
  for (size_t i = 0; i < n; ++i) {
    // The byte is counted before the check. With 64 KiB allowed, the byte that makes 65537 stops
    // the count, and only the bytes before it are handed on.
    if (++header_bytes_ > kMaxHeaderBytes) {
      too_large_ = header_limit_broken = true;
      return i;
    }
    // '\r' is not counted in the line length, so "\r\n" on its own reads as a blank line.
    if (data[i] == '\r') continue;
    if (data[i] != '\n') {
      ++line_length_;
      continue;
    }
    bool blank = line_length_ == 0;
    line_length_ = 0;
    // A blank line before any other line does not end the header section; it is counted as a line
    // instead.
    if (blank && header_lines_ > 0) {
      in_headers_ = false;  // the body, if any, has its own time
      deadline_ = Clock::now() + kBodySeconds;
      // Returning i + 1 hands on the final newline of the headers. Body bytes in the same chunk
      // stay in the buffer for the next read and are no longer counted, since in_headers_ is now
      // false.
      return i + 1;
    }
    // This allows the request line plus 100 header lines, 101 lines in all; the 102nd newline
    // breaks the limit.
    if (++header_lines_ > kMaxHeaderLines + 1) {  // the request line and the headers
      too_large_ = header_limit_broken = true;
      return i;
    }
  }
  return n;
}

ssize_t GuardedStream::read(char* ptr, size_t size) {
  // Once a limit is broken, every read fails until StartRequest resets the state.
  if (too_large_) return -1;
  if (begin_ == end_) {
    if (!is_readable()) return -1;
    ssize_t got;
    do {
      got = ::recv(sock_, buffer_, ChunkSize(sizeof buffer_), 0);
    } while (got < 0 && Interrupted());
    // A result of 0 means the peer closed and is passed on as end of stream; a negative result is
    // an error.
    if (got <= 0) return got;
    begin_ = 0;
    end_ = static_cast<size_t>(got);
  }
  size_t n = account(buffer_ + begin_, std::min(size, end_ - begin_));
  // Bytes accepted before the limit broke are still returned by this call; the next call fails at
  // the too_large_ check.
  if (n == 0 && too_large_) return -1;
  std::memcpy(ptr, buffer_ + begin_, n);
  begin_ += n;
  return static_cast<ssize_t>(n);
}

ssize_t GuardedStream::write(const char* ptr, size_t size) {
  // Sends at most one chunk per call and returns the count actually sent, which may be less than
  // `size`.
  if (!is_writable()) return -1;
  ssize_t sent;
  do {
    sent = ::send(sock_, ptr, ChunkSize(size), kNoSignal);
  } while (sent < 0 && Interrupted());
  return sent;
}

void GuardedStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  AddressLength length = sizeof address;
  // The port is set to 0 first, so a failed lookup yields "" and 0.
  port = 0;
  ip = ::getpeername(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0 ? AddressText(address, port) : "";
}

void GuardedStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  AddressLength length = sizeof address;
  port = 0;
  ip = ::getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0 ? AddressText(address, port) : "";
}

bool HeaderLimitBroken() { return header_limit_broken; }

bool AddressSlots::Take(const std::string& address) {
  std::lock_guard lock(mu_);
  size_t& open = open_[address];
  // operator[] creates a zero count for an address seen for the first time.
  if (open >= kConnectionsPerAddress) return false;
  ++open;
  return true;
}

void AddressSlots::Give(const std::string& address) {
  std::lock_guard lock(mu_);
  auto found = open_.find(address);
  if (found == open_.end()) return;
  // Erasing an entry when its count reaches zero keeps the map from holding addresses with no open
  // connections. A Give for an unknown address does nothing.
  if (--found->second == 0) open_.erase(found);
}

std::string PeerAddress(socket_t sock) {
  std::string ip;
  int port = 0;
  // Building this temporary stream runs StartRequest, which also clears this thread's header-limit
  // flag.
  GuardedStream(sock).get_remote_ip_and_port(ip, port);
  return ip;
}

}  // namespace vorn::web
