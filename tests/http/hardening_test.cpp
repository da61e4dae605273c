// The server under an outsider's attack: password guessing, forged log lines, hashed
// passwords, oversized and slow header sections, many connections from one address,
// uploads that would run as pages, and the standard headers of every answer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/password.h"
#include "http/web_fixture.h"
#include "metadata/registry.h"
#include "web/guarded_connection.h"
#include "web/login_throttle.h"
#include "web/server.h"

namespace vorn::test {
namespace {

using namespace std::chrono_literals;

// The fixture adds only SignInAs, a form login with the log output captured.
class Hardening : public WebTest {
 protected:
  // Posts the login form and returns httplib's result; the captured stdout goes to printed when a
  // pointer is given.
  httplib::Result SignInAs(const std::string& login, const std::string& password, std::string* printed = nullptr) {
    testing::internal::CaptureStdout();
    auto answer = Client().Post("/login", httplib::Params{{"login", login}, {"password", password}});
    std::string out = testing::internal::GetCapturedStdout();
    if (printed) *printed = out;
    return answer;
  }
};

// A socket connected to the server from `source` (another loopback address stands for
// another client).
int ConnectFrom(const char* source, int port) {
  // sin_port is left 0 in local, so only the source address is fixed and the system picks the
  // port.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &local.sin_addr);
  // Binding before connect makes the server see the chosen loopback address; -1 means it could not
  // be used.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    ::close(fd);
    return -1;
  }
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the server answered or closed the connection within `wait`.
bool ServerEnded(int fd, std::chrono::seconds wait) {
  timeval tv{static_cast<time_t>(wait.count()), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char buffer[256];
  ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  // n > 0 means the server answered, and 0 means it closed the connection. An error other than the
  // receive timeout, such as a reset, also counts as ended. Only the timeout means the connection
  // is still open.
  return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
}

TEST_F(Hardening, PasswordGuessingIsThrottledPerLoginWithAClearMessage) {
  for (int i = 0; i < web::kLoginFailuresAllowed; ++i) {
    auto answer = SignInAs("sklad", "wrong-" + std::to_string(i));
    ASSERT_TRUE(answer);
    // Below the threshold, each wrong password gets the login page again with a 200.
    EXPECT_EQ(answer->status, 200);
  }
  // Locked now: even the right password is not checked.
  auto locked = SignInAs("sklad", "sklad-pass");
  ASSERT_TRUE(locked);
  EXPECT_EQ(locked->status, 429);
  EXPECT_NE(locked->body.find("Слишком много неудачных попыток входа. Повторите через "), std::string::npos);
  // A locked attempt sets no session cookie.
  EXPECT_TRUE(locked->get_header_value("Set-Cookie").empty());
  // Another login from the same address is not locked yet.
  auto other = SignInAs("admin", "секрет-admin");
  ASSERT_TRUE(other);
  // The 303 is the successful sign-in's redirect, so the lock counts per login, not only per
  // address.
  EXPECT_EQ(other->status, 303);
}

TEST_F(Hardening, LocksGrowAndExpire) {
  auto now = std::chrono::steady_clock::now();
  // A throttle of its own, whose clock the test moves by hand instead of waiting.
  web::LoginThrottle throttle;
  throttle.SetClock([&] { return now; });
  for (int i = 0; i < web::kLoginFailuresAllowed; ++i) {
    EXPECT_FALSE(throttle.LockedFor("u", "a"));
    throttle.Failed("u", "a");
  }
  // The first lock after reaching the allowed failures lasts 2 seconds.
  EXPECT_EQ(throttle.LockedFor("u", "a"), 2);
  now += 2s;
  EXPECT_FALSE(throttle.LockedFor("u", "a"));
  throttle.Failed("u", "a");
  // One more failure after the lock expired doubles it to 4 seconds, because the failure count was
  // still remembered.
  EXPECT_EQ(throttle.LockedFor("u", "a"), 4);
  for (int i = 0; i < 30; ++i) throttle.Failed("u", "a");
  // After 30 more failures the growth is capped at kLongestLock.
  EXPECT_EQ(throttle.LockedFor("u", "a"), web::kLongestLock.count());
  EXPECT_EQ(throttle.LockedFor("u", "b"), web::kLongestLock.count());  // by login
  EXPECT_EQ(throttle.LockedFor("v", "a"), web::kLongestLock.count());  // by address
  // The lock is held by the login and by the address separately; only a new login from a new
  // address is free.
  EXPECT_FALSE(throttle.LockedFor("v", "b"));
  // Past the longest lock plus kFailureMemory, both the lock and the failure count are gone.
  now += web::kLongestLock + web::kFailureMemory + 1s;
  EXPECT_FALSE(throttle.LockedFor("u", "a"));
  throttle.Failed("u", "a");
  EXPECT_FALSE(throttle.LockedFor("u", "a"));  // the old count was forgotten
}

TEST_F(Hardening, ManyLoginsFromOneAddressAreThrottledToo) {
  // Every guess uses a new login, so no per-login counter reaches its threshold and only the
  // address counter grows.
  for (int i = 0; i < web::kAddressFailuresAllowed; ++i) SignInAs("guess" + std::to_string(i), "x");
  auto locked = SignInAs("admin", "секрет-admin");
  ASSERT_TRUE(locked);
  EXPECT_EQ(locked->status, 429);
}

TEST_F(Hardening, AHashedPasswordSignsIn) {
  // The user is stored with the output of HashPassword instead of a plain password, so sign-in
  // must verify against the hash.
  GlobalRegistry().AddUser(UserMetadata{"hashed", HashPassword("Тайна-42", 1000), "", "", "", "Кладовщик"});
  auto wrong = SignInAs("hashed", "Тайна-43");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 200);
  // A wrong password against a hash gets the same generic message as any failed sign-in.
  EXPECT_NE(wrong->body.find("Неверный логин или пароль"), std::string::npos);
  auto right = SignInAs("hashed", "Тайна-42");
  ASSERT_TRUE(right);
  EXPECT_EQ(right->status, 303);
}

TEST_F(Hardening, LoggedLoginsCannotForgeLines) {
  std::string printed;
  // The login carries a quote, a newline with a fake success line after it, and a terminal escape
  // sequence.
  SignInAs("x'\n[AUTH] Успех: Пароль для 'admin' совпал!\x1b[2J", "x", &printed);
  EXPECT_EQ(printed.find("\n[AUTH] Успех"), std::string::npos) << printed;
  EXPECT_EQ(printed.find('\x1b'), std::string::npos);
  // Newline and escape are printed as the text \n and \x1b, so the whole value stays on the one
  // log line it belongs to.
  EXPECT_NE(printed.find("x'\\n[AUTH] Успех: Пароль для 'admin' совпал!\\x1b[2J"), std::string::npos) << printed;
}

TEST_F(Hardening, OversizedHeaderSectionsAreRefused) {
  std::string many = "GET /login HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n";
  // kMaxHeaderLines + 1 extra lines on top of Host and Connection exceed the line limit.
  for (size_t i = 0; i < web::kMaxHeaderLines + 1; ++i) many += "X-H" + std::to_string(i) + ": v\r\n";
  EXPECT_EQ(RawStatus(Raw(many + "\r\n")), 431);

  std::string large = "GET /login HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n";
  // Only 14 lines, but about 96 000 bytes of values; this is refused for the section's total size,
  // not its line count.
  for (int i = 0; i < 12; ++i) large += "X-Big" + std::to_string(i) + ": " + std::string(8000, 'a') + "\r\n";
  EXPECT_EQ(RawStatus(Raw(large + "\r\n")), 431);

  // An ordinary request still passes.
  EXPECT_EQ(RawStatus(Raw("GET /login HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n")), 200);
}

// Slow clients trickling their headers from one address hold at most their share of the
// workers, each only until the header time is up; a client from another address is served
// meanwhile.
TEST_F(Hardening, SlowClientsDoNotStopTheServer) {
  std::vector<int> slow;
  for (int i = 0; i < 130; ++i) {
    int fd = ConnectFrom("127.0.0.2", port);
    ASSERT_GE(fd, 0);
    ::send(fd, "GET /login HTTP/1.1\r\n", 21, MSG_NOSIGNAL);
    slow.push_back(fd);
  }
  // This gives the server time to accept every connection and answer those over the limit.
  std::this_thread::sleep_for(300ms);
  // Beyond the per-address limit the server answers 503 at once.
  int refused = 0;
  for (int fd : slow) {
    // A 1 ms timeout: connections within the limit have no answer yet, so their recv just times
    // out.
    timeval tv{0, 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buffer[64];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // n > 12 makes sure the 12 bytes compared were actually received.
    if (n > 12 && std::string(buffer, 12) == "HTTP/1.1 503") ++refused;
  }
  // Exactly the connections beyond kConnectionsPerAddress are refused; with a limit of 32, that
  // would be 98.
  EXPECT_EQ(refused, 130 - static_cast<int>(web::kConnectionsPerAddress));

  auto started = std::chrono::steady_clock::now();
  auto answer = Client().Get("/login");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);

  // A trickling client is cut off when its header time is up (with a generous margin).
  int trickle = ConnectFrom("127.0.0.3", port);
  ASSERT_GE(trickle, 0);
  started = std::chrono::steady_clock::now();
  bool closed = false;
  while (std::chrono::steady_clock::now() - started < web::kHeaderSeconds + 10s) {
    // Each pass sends one byte and then waits up to 1 s, so the client trickles about a byte a
    // second until a send fails or the server ends the connection.
    if (::send(trickle, "X", 1, MSG_NOSIGNAL) < 0 || ServerEnded(trickle, 1s)) {
      closed = true;
      break;
    }
  }
  EXPECT_TRUE(closed);
  // The cut must not come much before the header time, at most 1 s early.
  EXPECT_GE(std::chrono::steady_clock::now() - started, web::kHeaderSeconds - 1s);
  ::close(trickle);
  for (int fd : slow) ::close(fd);
}

TEST_F(Hardening, UploadsOutsideTheAllowListAreDownloadsOnly) {
  // Pages, scripts, SVG, unknown types and names without an extension are all served as
  // attachments of application/octet-stream, under a sandbox policy.
  for (const char* name : {"page.html", "module.mjs", "image.svg", "script.js", "data.bin", "noext"}) {
    std::ofstream(std::filesystem::path("data/uploads") / name) << "<script>alert(1)</script>";
    auto answer = Client().Get(std::string("/uploads/") + name);
    ASSERT_TRUE(answer) << name;
    EXPECT_EQ(answer->status, 200) << name;
    EXPECT_EQ(answer->get_header_value("Content-Type"), "application/octet-stream") << name;
    EXPECT_EQ(answer->get_header_value("Content-Disposition"), "attachment") << name;
    EXPECT_EQ(answer->get_header_value("Content-Security-Policy"), "sandbox") << name;
    EXPECT_EQ(answer->get_header_value("X-Content-Type-Options"), "nosniff") << name;
  }
  for (auto [name, type] : std::vector<std::pair<const char*, const char*>>{
           {"photo.PNG", "image/png"}, {"scan.pdf", "application/pdf"}, {"notes.txt", "text/plain; charset=utf-8"}}) {
    std::ofstream(std::filesystem::path("data/uploads") / name) << "data";
    auto answer = Client().Get(std::string("/uploads/") + name);
    ASSERT_TRUE(answer) << name;
    EXPECT_EQ(answer->get_header_value("Content-Type"), type) << name;
    EXPECT_FALSE(answer->has_header("Content-Disposition")) << name;
    EXPECT_EQ(answer->get_header_value("Content-Security-Policy"), "sandbox") << name;
  }
}

TEST_F(Hardening, AnswersCarryTheStandardHeaders) {
  auto answer = Client().Get("/login");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->get_header_value("X-Frame-Options"), "DENY");
  EXPECT_EQ(answer->get_header_value("Referrer-Policy"), "same-origin");
  EXPECT_EQ(answer->get_header_value("X-Content-Type-Options"), "nosniff");
  std::string policy = answer->get_header_value("Content-Security-Policy");
  EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
  EXPECT_NE(policy.find("object-src 'none'"), std::string::npos) << policy;
}

TEST_F(Hardening, EndpointBodiesAboveTheLimitGetJson) {
  // One byte over 16 MiB, the size the error message names. It is sent without a session cookie,
  // yet 413 is expected, so the size limit is answered before any redirect to /login.
  std::string body(16 * 1024 * 1024 + 1, 'x');
  auto answer = Client().Post("/api/anything", body, "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 413);
  EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(answer->body, R"({"error":"Слишком большой запрос: не более 16 МБ"})");
}

}  // namespace
}  // namespace vorn::test
