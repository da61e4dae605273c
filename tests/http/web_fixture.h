#pragma once
// The web server started inside the test process on a free loopback port, in a temporary
// working directory, with a few configured users and an HTTP client that never follows
// redirects.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

#include "support/temp_dir.h"
#include "web/router.h"
#include "web/server.h"

namespace vorn::test {

class WebTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A client of the server; a new one per call, so connections are not shared.
  httplib::Client Client() const;
  // Signs in through "/login" and returns the session identifier of the cookie.
  std::string SignIn(const std::string& login, const std::string& password) const;
  // Headers carrying the session cookie.
  static httplib::Headers WithSession(const std::string& id);
  // Sends `request` as written over a fresh connection and returns everything received
  // until the server closes it (send "Connection: close").
  std::string Raw(const std::string& request) const;

  int port = 0;
  std::unique_ptr<TempDir> dir;

 private:
  std::filesystem::path previous_dir_;
  web::Router routes_;
  std::unique_ptr<web::WebServer> server_;
  std::thread thread_;
};

// The status line's code of a raw answer.
int RawStatus(const std::string& answer);

// One client connection kept open across requests.
class Connection {
 public:
  // `wait` bounds each wait for the server (0: none); `from` is the loopback address it
  // comes from ("127.0.0.2"), empty for the system's choice.
  explicit Connection(int port, std::chrono::seconds wait = std::chrono::seconds(0), const std::string& from = "");
  ~Connection();
  bool Send(const std::string& bytes);
  // One answer: status line and headers, and the body of its Content-Length. Empty when
  // the server closed the connection first.
  std::string Answer();

 private:
  int fd_ = -1;
  std::string pending_;
};

}  // namespace vorn::test
