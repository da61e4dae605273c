/*
 * Tests the request guard. Requests that change state, including GET delete links and logout, are
 * refused with 403 when Origin, Sec-Fetch-Site or Referer marks them as coming from another site.
 * Bodies above web::kMaxBodyBytes, whether sized by Content-Length or sent chunked, get 413. After
 * either refusal, the same kept-alive connection must still answer the next request. SetUp signs
 * in as admin. Post sends a cookie-carrying POST through the fixture client, while Exchange writes
 * raw bytes on one Connection and reads one answer, so it can show whether the server stays
 * aligned between requests.
 */
#include <gtest/gtest.h>

#include "http/web_fixture.h"
#include "web/gate.h"

namespace vorn::test {
namespace {

// A plain static GET: a 200 to it after a refusal shows the server consumed exactly the refused
// request's bytes, no more and no less.
constexpr const char* kNextRequest = "GET /static/js/timer.js HTTP/1.1\r\nHost: localhost\r\n\r\n";

class Guard : public WebTest {
 protected:
  void SetUp() override {
    WebTest::SetUp();
    id = SignIn("admin", "секрет-admin");
    // The raw connection is opened only after sign-in, so it carries nothing but the test's own
    // requests.
    connection = std::make_unique<Connection>(port);
  }
  void TearDown() override {
    connection.reset();  // a worker waits on an open idle connection until its keep-alive ends
    WebTest::TearDown();
  }
  // Sends a request on the one kept-alive connection and returns the answer's status.
  int Exchange(const std::string& request) {
    testing::internal::CaptureStdout();
    connection->Send(request);
    std::string answer = connection->Answer();
    testing::internal::GetCapturedStdout();
    // RawStatus takes the status code out of the unparsed answer text.
    return RawStatus(answer);
  }
  // The status of a POST with the session cookie and `extra` headers.
  int Post(const std::string& path, httplib::Headers extra) {
    // emplace adds the session cookie beside the case's headers, since httplib::Headers is a
    // multimap.
    extra.emplace("Cookie", "vorn_session=" + id);
    testing::internal::CaptureStdout();
    auto answer = Client().Post(path, extra, "{}", "application/json");
    testing::internal::GetCapturedStdout();
    // 0 stands for no answer at all, which the table checks treat as not refused.
    return answer ? answer->status : 0;
  }
  std::string id;
  std::unique_ptr<Connection> connection;
};

TEST_F(Guard, StateChangesFromAnotherSiteAreRefused) {
  // Same-site is not same-origin: a sibling origin on port 3000 is refused. A request with no
  // origin headers at all passes. /api/orders is exempt even with both markers. /login is guarded
  // like any form. The Referer host is compared whole, so localhost.evil.example does not pass as
  // localhost.
  struct Case {
    const char* path;
    httplib::Headers headers;
    bool refused;
  } cases[] = {
      {"/form/Товары/5", {{"Origin", "https://evil.example"}}, true},
      {"/form/Товары/5", {{"Origin", "null"}}, true},
      {"/form/Товары/5", {{"Sec-Fetch-Site", "cross-site"}}, true},
      {"/form/Товары/5", {{"Sec-Fetch-Site", "same-site"}, {"Origin", "http://localhost:3000"}}, true},
      {"/import/Товары", {{"Sec-Fetch-Site", "cross-site"}}, true},
      {"/api/v1/upload", {{"Origin", "https://evil.example"}}, true},
      {"/form/Товары/5", {{"Sec-Fetch-Site", "same-origin"}}, false},
      {"/form/Товары/5", {}, false},
      {"/api/orders", {{"Origin", "https://evil.example"}, {"Sec-Fetch-Site", "cross-site"}}, false},
      {"/login", {{"Sec-Fetch-Site", "cross-site"}}, true},
      {"/login", {{"Origin", "https://evil.example"}}, true},
      {"/login", {{"Sec-Fetch-Site", "same-origin"}}, false},
      {"/form/Товары/5", {{"Referer", "https://evil.example/page"}}, true},
      {"/form/Товары/5", {{"Referer", "http://localhost.evil.example/"}}, true},
      {"/form/Товары/5", {{"Referer", "http://127.0.0.1:PORT/form/Товары/5"}}, false},
  };
  for (auto& c : cases) {
    // PORT is replaced with the server's real port, known only at run time, so that Referer names
    // the server's own origin.
    for (auto& [name, value] : c.headers)
      if (auto at = value.find("PORT"); at != std::string::npos) value.replace(at, 4, std::to_string(port));
    int status = Post(c.path, c.headers);
    // Only 403 means refused; any other status, such as a missing record 5, means the guard let
    // the request through.
    EXPECT_EQ(status == 403, c.refused) << c.path << " " << status;
  }
}

TEST_F(Guard, SameOriginIsJudgedByTheHostHeader) {
  httplib::Headers same{{"Origin", "http://127.0.0.1:" + std::to_string(port)}};
  EXPECT_NE(Post("/form/Товары/5", same), 403);
}

TEST_F(Guard, ARefusedBodyDoesNotSpoilTheConnection) {
  // Content-Length 7 matches the body exactly; the 200 that follows proves those 7 bytes were
  // skipped rather than read as the next request.
  std::string request = "POST /form/Товары HTTP/1.1\r\nHost: localhost\r\nCookie: vorn_session=" + id +
                        "\r\nOrigin: https://evil.example\r\nContent-Type: application/json\r\nContent-Length: 7\r\n\r\n"
                        "{\"a\":1}";
  EXPECT_EQ(Exchange(request), 403);
  EXPECT_EQ(Exchange(kNextRequest), 200);
}

TEST_F(Guard, CrossSiteDeleteLinksAndLogoutAreRefused) {
  // A GET delete link changes state, so it is guarded by Sec-Fetch-Site and by Referer just as
  // POSTs are.
  auto answer = Client().Get("/delete/Товары/5", {{"Cookie", "vorn_session=" + id}, {"Sec-Fetch-Site", "cross-site"}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 403);
  auto by_referer = Client().Get("/delete/Товары/5", {{"Cookie", "vorn_session=" + id}, {"Referer", "https://evil.example/"}});
  ASSERT_TRUE(by_referer);
  EXPECT_EQ(by_referer->status, 403);
  // A cross-site logout link is refused too, so another site cannot end the user's session.
  auto logout = Client().Get("/exit", {{"Cookie", "vorn_session=" + id}, {"Sec-Fetch-Site", "cross-site"}});
  ASSERT_TRUE(logout);
  EXPECT_EQ(logout->status, 403);
  // Not being redirected to /login shows the refused logout left the session valid.
  auto still = Client().Get("/settings", {{"Cookie", "vorn_session=" + id}});
  ASSERT_TRUE(still);
  EXPECT_NE(still->status, 303);  // the session survived
  auto own = Client().Get("/delete/Товары/5", {{"Cookie", "vorn_session=" + id}, {"Sec-Fetch-Site", "same-origin"}});
  ASSERT_TRUE(own);
  // The same delete from the same origin passes the guard; whatever it answers, it must not be
  // 403.
  EXPECT_NE(own->status, 403);
}

// The refused body is skipped, so the next request on the same connection is answered.
TEST_F(Guard, OversizedBodiesAreRefusedAndTheConnectionStaysInStep) {
  // One byte over the limit is enough for the refusal.
  std::string body(web::kMaxBodyBytes + 1, 'x');
  std::string request = "POST /form/Товары HTTP/1.1\r\nHost: localhost\r\nCookie: vorn_session=" + id +
                        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\n\r\n" + body;
  EXPECT_EQ(Exchange(request), 413);
  EXPECT_EQ(Exchange(kNextRequest), 200);
}

TEST_F(Guard, ChunkedBodiesAreBoundedToo) {
  // Each chunk is 1 MiB, and its size line is that length in hex, 100000.
  std::string chunk(1 << 20, 'x');
  char size[16];
  std::snprintf(size, sizeof size, "%zx", chunk.size());
  std::string request = "POST /form/Товары HTTP/1.1\r\nHost: localhost\r\nCookie: vorn_session=" + id +
                        "\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Chunks are added while the running total is at most the limit, so the body ends just above it.
  // For example, with a 2 MiB limit, sent goes 0, 1, 2 MiB and three chunks make 3 MiB.
  for (size_t sent = 0; sent <= web::kMaxBodyBytes; sent += chunk.size()) request += size + std::string("\r\n") + chunk + "\r\n";
  // The zero-size chunk ends the body, so a server that skips the rest lands exactly on the next
  // request.
  request += "0\r\n\r\n";
  // A chunked body has no Content-Length up front, so the limit has to be enforced while the
  // chunks are read.
  EXPECT_EQ(Exchange(request), 413);
  EXPECT_EQ(Exchange(kNextRequest), 200);
}

}  // namespace
}  // namespace vorn::test
