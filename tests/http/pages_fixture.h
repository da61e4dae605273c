#pragma once
// The web server over a small configuration read by the real parser and a database in the
// temporary working directory: collections, a hierarchical catalogue, documents with table
// parts, a stock register, an accounting journal that declares its accounts, and roles with
// different rights and a row-level condition.
#include <string>

#include "core/value.h"
#include "http/web_fixture.h"

namespace vorn::test {

// How often `needle` occurs in `text`.
int Occurrences(const std::string& text, const std::string& needle);

class PagesTest : public WebTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A GET as `login` (signed in on first use); stdout is captured and dropped.
  httplib::Result Page(const std::string& path, const std::string& login = "admin");
  // The body of a GET with percent-escapes decoded, so addresses compare as written.
  std::string Html(const std::string& path, const std::string& login = "admin");
  // What the server printed while it answered a GET.
  std::string Printed(const std::string& path, const std::string& login = "admin");
  // A POST of `body` to a form address as `login`; the JSON answer as a record.
  Record PostForm(const std::string& path, const std::string& body, const std::string& login = "admin");
  // Like PostForm, returning what the server printed as well.
  Record PostForm(const std::string& path, const std::string& body, const std::string& login, std::string& printed);
  // Saves a record straight into storage and returns its id.
  int64_t Insert(const std::string& object, Record record);
  Record Read(const std::string& object, int64_t id);
  // The rows of the stock register.
  std::vector<Record> Movements();

 private:
  std::string Session(const std::string& login);
  std::map<std::string, std::string> sessions_;
};

}  // namespace vorn::test
