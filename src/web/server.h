#pragma once
// The HTTP server of the browser interface: the route table behind the session gate,
// served by a pool of worker threads.
//
// Serving under load: TCP_NODELAY is on (small answers leave at once instead of waiting
// for the peer's delayed acknowledgement), and a keep-alive connection holds a worker
// only for a bounded number of requests and seconds of idleness, so connections waiting
// for a worker are taken up in turn; the pool is sized for many browsers at once.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "core/error.h"
#include "web/router.h"

namespace httplib {
class Server;
}

namespace vorn::web {

inline constexpr size_t kWorkerThreads = 128;
inline constexpr size_t kKeepAliveRequests = 100;
inline constexpr time_t kKeepAliveSeconds = 5;

// Fills the route table: the file routes, the pages, the configured endpoints.
void RegisterRoutes(Router& routes);

class WebServer {
 public:
  explicit WebServer(const Router& routes);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds `host` ("0.0.0.0" for every interface); port 0 picks a free port. Returns the
  // bound port.
  Result<int> Bind(const std::string& host, int port);
  // Serves until Stop; false when serving failed.
  bool Serve();
  // Whether Serve is accepting connections (Stop before that has no effect).
  bool Running() const;
  void Stop();

 private:
  std::unique_ptr<httplib::Server> http_;
};

// Serves `routes` on every interface at `port` on a thread of its own, for the rest of the
// process. If the port cannot be bound or serving fails, writes "Ошибка запуска сервера:"
// with the reason to standard error and ends the process with status 1.
void StartServer(const Router& routes, int port);

// Stops the server of StartServer from accepting connections; the requests in flight go on
// being answered and idle keep-alive connections are closed.
void StopAccepting();

// Waits at most `wait` for the server of StartServer to end after StopAccepting. True when
// it ended (false also when no server was started).
bool WaitForServerEnd(std::chrono::milliseconds wait);

}  // namespace vorn::web
