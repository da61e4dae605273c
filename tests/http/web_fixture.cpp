/*
 * Runs the web server for HTTP tests and gives them ways to reach it. SetUp moves the process into
 * a fresh temporary folder, resets the global registry, sessions and login throttle, registers the
 * routes and serves on a background thread at a port the system picks; TearDown stops that thread
 * and restores the working folder. Client, SignIn and WithSession go through the HTTP library,
 * while Raw and Connection speak over plain sockets so tests see the exact bytes sent, one whole
 * answer at a time on a kept-alive connection.
 */
#include "http/web_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "metadata/registry.h"
#include "web/access.h"
#include "web/login_throttle.h"
#include "web/sessions.h"

namespace vorn::test {

void WebTest::SetUp() {
  dir = std::make_unique<TempDir>();
  previous_dir_ = std::filesystem::current_path();
  // Relative paths such as data/uploads resolve inside the temporary folder for the length of the
  // test, and the folders exist before the server starts.
  std::filesystem::current_path(dir->path());
  std::filesystem::create_directories("data/uploads");
  std::filesystem::create_directories("dsl_scripts");

  Registry& registry = GlobalRegistry();
  // Every test starts from the same registry: one role reading Товары, the administrator, a clerk
  // in that role and a user with an empty password.
  registry.Clear();
  registry.AddRole(RoleMetadata{"Кладовщик", {{"Товары", {"ЧТЕНИЕ"}}}, {}});
  registry.AddUser(UserMetadata{"admin", "секрет-admin", "Администратор Системы", "", "", "Администратор"});
  registry.AddUser(UserMetadata{"sklad", "sklad-pass", "Иван Петров", "", "", "Кладовщик"});
  registry.AddUser(UserMetadata{"nopass", "", "", "", "", "Кладовщик"});
  // Sessions and login attempts are emptied and their clocks reset, so nothing from an earlier
  // test carries over.
  web::Sessions().Clear();
  web::Sessions().SetClock(nullptr);
  web::LoginAttempts().Clear();
  web::LoginAttempts().SetClock(nullptr);
  web::ForgetRowConditionSource();

  web::RegisterRoutes(routes_);
  server_ = std::make_unique<web::WebServer>(routes_);
  // Port 0 lets the system choose a free port, which is returned and kept in port.
  auto bound = server_->Bind("127.0.0.1", 0);
  ASSERT_TRUE(bound) << bound.error().message;
  port = *bound;
  // Serve blocks, so it runs on its own thread; the loop after it waits for the server to report
  // running, so a test's first request does not race its start.
  thread_ = std::thread([this] { server_->Serve(); });
  while (!server_->Running()) std::this_thread::yield();
}

void WebTest::TearDown() {
  // server_ is null when SetUp failed before making it; the join comes after Stop so that Serve
  // can return.
  if (server_) server_->Stop();
  if (thread_.joinable()) thread_.join();
  web::Sessions().SetClock(nullptr);
  web::Sessions().Clear();
  // Restored before the fixture releases dir, so the folder removed with it is no longer the
  // working one.
  std::filesystem::current_path(previous_dir_);
}

httplib::Client WebTest::Client() const {
  httplib::Client client("127.0.0.1", port);
  // Redirects are not followed, so tests see 301, 302 and 303 answers themselves.
  client.set_follow_location(false);
  return client;
}

std::string WebTest::SignIn(const std::string& login, const std::string& password) const {
  auto answer = Client().Post("/login", httplib::Params{{"login", login}, {"password", password}});
  if (!answer || answer->status != 303) return "";
  std::string cookie = answer->get_header_value("Set-Cookie");
  auto eq = cookie.find('=');
  // Takes the text between the first '=' and the first ';': for "vorn_session=abc; Path=/" that is
  // substr(13, 3), "abc".
  return cookie.substr(eq + 1, cookie.find(';') - eq - 1);
}

httplib::Headers WebTest::WithSession(const std::string& id) { return {{"Cookie", "vorn_session=" + id}}; }

namespace {

// A connection to the test server from `from` (a loopback address), or from the system's
// choice when it is empty.
int Connect(int port, const std::string& from = "") {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Binding a source address before connecting makes the connection come from it; inet_pton
  // returns 1 only for a valid address.
  if (!from.empty()) {
    sockaddr_in source{};
    source.sin_family = AF_INET;
    if (::inet_pton(AF_INET, from.c_str(), &source.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
      ::close(fd);
      return -1;
    }
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // send may write only part of the bytes, hence the loop; MSG_NOSIGNAL turns a write to a
    // closed peer into an error instead of a SIGPIPE ending the process.
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string WebTest::Raw(const std::string& request) const {
  int fd = Connect(port);
  if (fd < 0) return "";
  SendAll(fd, request);
  std::string answer;
  char buffer[4096];
  // Reads until recv returns 0 or fails, so without "Connection: close" this waits until the
  // server drops the connection.
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return answer;
}

Connection::Connection(int port, std::chrono::seconds wait, const std::string& from) : fd_(Connect(port, from)) {
  if (fd_ >= 0 && wait.count() > 0) {
    // With SO_RCVTIMEO each recv gives up after wait, so Answer returns empty instead of hanging
    // on a silent server.
    timeval tv{static_cast<time_t>(wait.count()), 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
}

Connection::~Connection() {
  if (fd_ >= 0) ::close(fd_);
}

bool Connection::Send(const std::string& bytes) { return fd_ >= 0 && SendAll(fd_, bytes); }

std::string Connection::Answer() {
  char buffer[4096];
  auto fill = [&] {
    ssize_t n = fd_ < 0 ? 0 : ::recv(fd_, buffer, sizeof buffer, 0);
    if (n > 0) pending_.append(buffer, static_cast<size_t>(n));
    return n > 0;
  };
  size_t end;
  // Bytes beyond one answer stay in pending_ for the next call, so answers sent back to back are
  // split correctly.
  while ((end = pending_.find("\r\n\r\n")) == std::string::npos)
    if (!fill()) return "";
  size_t length = 0;
  auto at = pending_.find("Content-Length: ");
  // The header name is matched exactly and only inside the header block; 16 is its length and
  // stoul stops at the CR after the digits. Without the header the body is taken as empty.
  if (at != std::string::npos && at < end) length = std::stoul(pending_.substr(at + 16));
  while (pending_.size() < end + 4 + length)
    if (!fill()) return "";
  // Headers ending at offset 40 with Content-Length 5 give the first 40 + 4 + 5 = 49 bytes.
  std::string answer = pending_.substr(0, end + 4 + length);
  pending_.erase(0, answer.size());
  return answer;
}

int RawStatus(const std::string& answer) {
  if (answer.size() < 12) return 0;
  // In "HTTP/1.1 200 OK" the code sits at offsets 9 to 11; answers shorter than 12 bytes give 0.
  return std::atoi(answer.substr(9, 3).c_str());
}

}  // namespace vorn::test
