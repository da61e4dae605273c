#pragma once
// The endpoints a configuration declares under "/api/": finding the endpoint of a request,
// its password, and its work (statements, a procedure, or reading and writing the records
// of an object), each answered with JSON. Endpoints are read from the registry on every
// request; every request of logic gets a fresh context.
#include <map>
#include <string>

namespace vorn {

struct ApiRequest {
  std::string method;
  std::string path;                          // the URL path, without the query
  std::map<std::string, std::string> query;  // the first value of each query parameter
  std::string authorization;                 // the Authorization header
  std::string api_key;                       // the X-API-Key header
  std::string body;
};

struct ApiAnswer {
  int status = 200;
  std::string body;  // JSON, or the text a procedure or ОТВЕТИТЬ gave
};

// Serves one request. An endpoint declared POST also takes PUT and DELETE; paths match
// with one trailing "/" ignored on either side. Never throws: a failure that unwinds is
// answered 500.
ApiAnswer HandleDynamicAPI(const ApiRequest& request);

}  // namespace vorn
