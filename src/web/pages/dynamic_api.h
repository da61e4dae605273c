#pragma once
// "/api/": the endpoints that the configuration declares, served without a session (each
// endpoint checks its own password).
#include "web/router.h"

namespace vorn::web {

void HandleDynamicAPI(const WebRequest& request, httplib::Response& response);

}  // namespace vorn::web
