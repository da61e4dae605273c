#include "web/pages/dynamic_api.h"

#include "engine/api.h"
#include "web/record_access.h"

namespace vorn::web {

void HandleDynamicAPI(const WebRequest& request, httplib::Response& response) {
  const httplib::Request& http = request.http;
  ApiRequest api{http.method, http.path, {}, http.get_header_value("Authorization"),
                 http.get_header_value("X-API-Key"), http.body};
  // Only the address's own query: the fields of a form body are no parameters here.
  if (size_t mark = http.target.find('?'); mark != std::string::npos) {
    httplib::Params query;
    httplib::detail::parse_query_text(http.target.substr(mark + 1), query);
    for (auto& [name, value] : query) api.query.emplace(name, value);  // the first of each name
  }
  // Endpoints run without a signed-in user: the record gate decides for them.
  const EndpointGate gate{
      .holds = [](const std::string& object, const std::string& right) {
        return RecordAccess::ForEndpoint(object).Holds(right);
      },
      .condition = [](const std::string& object) { return RecordAccess::ForEndpoint(object).Condition(); },
      .visible = [](const std::string& object, int64_t id) { return RecordAccess::ForEndpoint(object).Visible(id); }};
  ApiAnswer answer = vorn::HandleDynamicAPI(api, gate);
  response.status = answer.status;
  response.set_content(answer.body, "application/json; charset=utf-8");
}

}  // namespace vorn::web
