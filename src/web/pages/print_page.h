#pragma once
#include "web/router.h"

namespace vorn::web {

// "/print/<object>/<id>": the record printed through the object's print template, a whole
// HTML page of its own (not inside the page shell).
void handlePrint(const WebRequest& request, httplib::Response& response);

}  // namespace vorn::web
