#pragma once
// The endpoints a configuration declares under "/api/": finding the endpoint of a request,
// its password, and its work (statements, a procedure, or reading and writing the records
// of an object), each answered with JSON. Endpoints are read from the registry on every
// request; every request of logic gets a fresh context.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "core/error.h"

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

// Who may do what with the records an endpoint reads and writes: the caller's record gate
// (web/record_access) decides for the endpoint, which runs without a signed-in user.
struct EndpointGate {
  // Whether the endpoint holds `right` ("ЧТЕНИЕ", "ДОБАВЛЕНИЕ", "ИЗМЕНЕНИЕ", "УДАЛЕНИЕ",
  // "ПРОВЕДЕНИЕ") on `object`.
  std::function<bool(const std::string& object, const std::string& right)> holds;
  // The row condition over the object's table for lists (empty: none); an error refuses.
  std::function<Result<std::string>(const std::string& object)> condition;
  // Whether stored row `id` passes the row condition or does not exist: asked before a
  // record is read or changed and again inside the write, which it rolls back on refusal.
  std::function<Status(const std::string& object, int64_t id)> visible;
};

// Serves one request. An endpoint declared POST also takes PUT and DELETE; paths match
// with one trailing "/" ignored on either side. The records of the data path are read and
// written only as `gate` allows. Never throws: a failure that unwinds is answered 500.
ApiAnswer HandleDynamicAPI(const ApiRequest& request, const EndpointGate& gate);

}  // namespace vorn
