#pragma once
// The route table: a route ending in "/" matches every path that begins with it, any other
// route matches its path exactly, and the longest matching route wins. A path that equals
// a prefix route without its final "/" is redirected (301) to the route.
#include <functional>
#include <string>
#include <vector>

#include <httplib.h>

namespace vorn::web {

// A request as the page handlers see it: the HTTP request and the login that the session
// gate found for it (empty when the request was admitted without a session).
struct WebRequest {
  const httplib::Request& http;
  std::string user_login;
};

using PageHandler = std::function<void(const WebRequest&, httplib::Response&)>;

class Router {
 public:
  void Handle(std::string route, PageHandler handler);
  // Runs the handler of the best route; a handler that throws answers 500.
  void ServeHTTP(const WebRequest& request, httplib::Response& response) const;

 private:
  struct Route {
    std::string pattern;
    PageHandler handler;
  };
  const Route* match(const std::string& path) const;
  bool redirectsToSlash(const std::string& path) const;

  std::vector<Route> routes_;
};

// Plain-text answers in the one format every handler uses.
void WriteText(httplib::Response& response, int status, const std::string& text);
// "404 page not found" with status 404.
void NotFound(httplib::Response& response);

}  // namespace vorn::web
