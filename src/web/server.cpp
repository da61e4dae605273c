#include "web/server.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>

#include <httplib.h>

#include "core/datetime.h"
#include "web/files.h"
#include "web/gate.h"
#include "web/guarded_connection.h"
#include "web/pages.h"
#include "web/pages/autocomplete_page.h"
#include "web/pages/backups_page.h"
#include "web/pages/csv_pages.h"
#include "web/pages/delete_page.h"
#include "web/pages/dynamic_api.h"
#include "web/pages/upload.h"
#include "web/pages/page_handlers.h"
#include "web/pages/print_page.h"
#include "web/pages/report_page.h"

namespace vorn::web {
namespace {

// Texts for refusals that the HTTP layer makes before any handler runs.
std::string StatusText(int status) {
  switch (status) {
    case 400: return "Некорректный запрос";
    case 404: return "404 page not found";
    case 405: return "Метод не поддерживается";
    case 413: return "Слишком большой запрос: не более 16 МБ";
    case 414: return "Слишком длинный адрес запроса";
    case 431: return "Слишком большие заголовки запроса";
    default: return "Ошибка обработки запроса";
  }
}

#ifdef _WIN32
#define MSG_NOSIGNAL 0  // Windows sockets raise no signal when the peer has gone
#define SHUT_RDWR SD_BOTH
#endif

// Reuses the address after a restart but, unlike the library's default, never shares the
// port with another running server.
void SocketOptions(socket_t sock) {
#ifdef _WIN32
  // On Windows SO_REUSEADDR would let a second server take the port over; exclusive use is
  // what keeps it ours (and Windows frees a closed server's port at once anyway).
  BOOL yes = TRUE;
  ::setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
#else
  int yes = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
}

// The library listens with a backlog of 5, so a burst of new connections (a browser
// opening several at once, clients reconnecting after their keep-alive ended) overflows
// the queue and waits a whole second for the retransmitted handshake.
//
// Each connection is read through a GuardedStream (guarded_connection.h) instead of the
// library's own, so that header size, header and body time and connections per address
// are bounded.
class HttpServer : public httplib::Server {
 public:
  void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

 private:
  bool process_and_close_socket(socket_t sock) override {
    const std::string address = PeerAddress(sock);
    if (slots_.Take(address)) {
      busy_.fetch_add(1);
      serveConnection(sock);
      busy_.fetch_sub(1);
      slots_.Give(address);
    } else {
      static const std::string kBusy = BusyAnswer("Слишком много соединений с вашего адреса");
      (void)::send(sock, kBusy.data(), kBusy.size(), MSG_NOSIGNAL);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
  }

  void serveConnection(socket_t sock) {
    GuardedStream stream(sock);
    for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
      if (left != keep_alive_max_count_) {
        // Idle kept-alive connections give their worker up while others wait for one.
        bool crowded = busy_.load() + kSpareWorkers >= kWorkerThreads;
        auto idle = crowded ? std::chrono::milliseconds(0) : std::chrono::milliseconds(keep_alive_timeout_sec_ * 1000);
        if (!stream.WaitForRequest(idle)) return;
      }
      stream.StartRequest();
      bool closed = false;
      bool last = left == 1;
      if (!process_request(stream, last, closed, nullptr) || closed || stream.HeadersTooLarge()) return;
    }
  }

  // The whole 503 answer, written before any request was read.
  static std::string BusyAnswer(const std::string& text) {
    return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
           "Connection: close\r\nContent-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text;
  }

  static constexpr size_t kSpareWorkers = 8;
  AddressSlots slots_;
  std::atomic<size_t> busy_{0};
};

// The headers every answer carries: no framing by other sites, no address leaking to
// other sites, no content sniffing, and a content policy that the pages' own scripts
// satisfy (they are inline and the form page runs its configured rules through Function,
// hence 'unsafe-inline' and 'unsafe-eval'; everything loads from this server). An answer
// that set its own policy (uploads: sandbox) keeps it.
// The library compresses an answer with brotli at its highest quality whenever the browser
// accepts brotli, which takes half a second for the form of a document with 200 table rows;
// gzip at its default level takes milliseconds. So the answer is offered gzip alone. The
// request is the library's own (it is const only in the handlers' signature), read again
// by no handler, only by the compression step after them.
void PreferGzip(const httplib::Request& request) {
  auto& headers = const_cast<httplib::Request&>(request).headers;
  auto [first, last] = headers.equal_range("Accept-Encoding");
  for (auto it = first; it != last; ++it) it->second = it->second.find("gzip") != std::string::npos ? "gzip" : "";
}

void AddStandardHeaders(httplib::Response& response) {
  static constexpr const char* kPolicy =
      "default-src 'self'; script-src 'self' 'unsafe-inline' 'unsafe-eval'; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'; object-src 'none'; "
      "base-uri 'self'; form-action 'self'; frame-ancestors 'none'";
  if (!response.has_header("Content-Security-Policy")) response.set_header("Content-Security-Policy", kPolicy);
  response.set_header("X-Frame-Options", "DENY");
  response.set_header("Referrer-Policy", "same-origin");
  if (!response.has_header("X-Content-Type-Options")) response.set_header("X-Content-Type-Options", "nosniff");
}

void FatalServerError(const std::string& reason) {
  std::cerr << FormatDateTime(Now(), "%Y/%m/%d %H:%M:%S") << " Ошибка запуска сервера: " << reason << std::endl;
  std::exit(1);
}

}  // namespace

void RegisterRoutes(Router& routes) {
  routes.Handle("/static/", handleStatic);
  routes.Handle("/", handleStartup);
  routes.Handle("/login", handleLogin);
  routes.Handle("/list/desktop", handleDesktop);
  routes.Handle("/desktop", handleDesktop);
  routes.Handle("/list/", handleList);
  routes.Handle("/form/", handleForm);
  routes.Handle("/delete/", handleSafeDelete);
  routes.Handle("/print/", handlePrint);
  routes.Handle("/report/", handleReport);
  routes.Handle("/export/", handleExport);
  routes.Handle("/import/", handleImport);
  routes.Handle("/api/", HandleDynamicAPI);
  routes.Handle("/api/autocomplete", handleAutocomplete);
  routes.Handle("/settings", handleSettings);
  routes.Handle("/backups", handleBackups);
  routes.Handle("/backups/", handleBackups);
  routes.Handle("/exit", handleExit);
  routes.Handle("/api/v1/upload", HandleUpload);
  routes.Handle("/uploads/", handleUploads);
}

WebServer::WebServer(const Router& routes) : http_(std::make_unique<HttpServer>()) {
  auto& http = *http_;
  http.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  http.set_tcp_nodelay(true);
  http.set_socket_options(SocketOptions);
  http.set_keep_alive_max_count(kKeepAliveRequests);
  http.set_keep_alive_timeout(kKeepAliveSeconds);
  http.set_payload_max_length(kMaxBodyBytes);
  http.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request& request, httplib::Response& response) {
        if (response.status == 400 && HeaderLimitBroken()) {
          response.status = 431;
          response.set_header("Connection", "close");
        }
        if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        WriteStatus(request, response, response.status, StatusText(response.status));
        return httplib::Server::HandlerResponse::Handled;
      }));
  http.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
    response.headers.clear();
    WriteText(response, 500, "Внутренняя ошибка сервера");
  });
  http.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
    PreferGzip(request);
    return httplib::Server::HandlerResponse::Unhandled;
  });
  http.set_post_routing_handler([](const httplib::Request&, httplib::Response& response) { AddStandardHeaders(response); });
  HttpHandler gate = Middleware(routes);
  auto without_body = [gate](const httplib::Request& request, httplib::Response& response) {
    if (!RefuseCrossSite(request, response)) gate(request, response);
  };
  // Bodies are read here rather than by the library, which would keep a chunked body of
  // any size.
  auto with_body = [gate](const httplib::Request& request, httplib::Response& response,
                          const httplib::ContentReader& reader) {
    if (RefuseCrossSite(request, response)) {
      httplib::Response dropped;  // the body is read only to keep the connection in step
      (void)ReadBody(request, reader, dropped);
      return;
    }
    if (auto full = ReadBody(request, reader, response)) gate(*full, response);
  };
  http.Get(".*", without_body);
  http.Options(".*", without_body);
  http.Post(".*", with_body);
  http.Put(".*", with_body);
  http.Patch(".*", with_body);
  http.Delete(".*", with_body);
}

WebServer::~WebServer() { Stop(); }

Result<int> WebServer::Bind(const std::string& host, int port) {
  errno = 0;
  int bound = port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
  if (bound <= 0) {
    std::string reason = errno ? std::strerror(errno) : "адрес недоступен";
    return Fail("listen tcp " + host + ":" + std::to_string(port) + ": " + reason);
  }
  static_cast<HttpServer&>(*http_).widenBacklog();
  return bound;
}

bool WebServer::Serve() { return http_->listen_after_bind(); }

bool WebServer::Running() const { return http_->is_running(); }

void WebServer::Stop() {
  if (http_->is_running()) http_->stop();
}

namespace {

// The server of StartServer and whether its thread has ended.
struct ProcessServer {
  std::mutex mu;
  std::condition_variable ended_cv;
  WebServer* server = nullptr;
  bool ended = false;
};

ProcessServer& Process() {
  static ProcessServer* process = new ProcessServer();  // outlives the serving thread
  return *process;
}

}  // namespace

void StartServer(const Router& routes, int port) {
  std::thread([&routes, port] {
    ProcessServer& process = Process();
    {
      WebServer server(routes);
      auto bound = server.Bind("0.0.0.0", port);
      if (!bound) FatalServerError(bound.error().message);
      {
        std::lock_guard lock(process.mu);
        process.server = &server;
      }
      bool served = server.Serve();
      std::lock_guard lock(process.mu);
      process.server = nullptr;
      if (!served) FatalServerError("сервер прекратил работу");
    }
    std::lock_guard lock(process.mu);
    process.ended = true;
    process.ended_cv.notify_all();
  }).detach();
}

void StopAccepting() {
  ProcessServer& process = Process();
  std::lock_guard lock(process.mu);
  if (process.server) process.server->Stop();
}

bool WaitForServerEnd(std::chrono::milliseconds wait) {
  ProcessServer& process = Process();
  std::unique_lock lock(process.mu);
  return process.ended_cv.wait_for(lock, wait, [&] { return process.ended; });
}

}  // namespace vorn::web
