#include "web/server.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <httplib.h>

#include "core/datetime.h"
#include "web/files.h"
#include "web/gate.h"
#include "web/pages.h"
#include "web/pages/autocomplete_page.h"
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
    default: return "Ошибка обработки запроса";
  }
}

// Reuses the address after a restart but, unlike the library's default, never shares the
// port with another running server.
void SocketOptions(socket_t sock) {
  int yes = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// The library listens with a backlog of 5, so a burst of new connections (a browser
// opening several at once, clients reconnecting after their keep-alive ended) overflows
// the queue and waits a whole second for the retransmitted handshake.
class HttpServer : public httplib::Server {
 public:
  void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
};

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
      [](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        WriteText(response, response.status, StatusText(response.status));
        return httplib::Server::HandlerResponse::Handled;
      }));
  http.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
    response.headers.clear();
    WriteText(response, 500, "Внутренняя ошибка сервера");
  });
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

void StartServer(const Router& routes, int port) {
  std::thread([&routes, port] {
    WebServer server(routes);
    auto bound = server.Bind("0.0.0.0", port);
    if (!bound) FatalServerError(bound.error().message);
    if (!server.Serve()) FatalServerError("сервер прекратил работу");
  }).detach();
}

}  // namespace vorn::web
