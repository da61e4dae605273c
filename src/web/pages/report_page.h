#pragma once
// The report page: a configured report's query run with the parameters of the address,
// counted and paged, shown as a table with an optional chart.
#include "web/router.h"

namespace vorn::web {

// "/report/<report>", and "/list/<report>" handed over by the list page.
void handleReport(const WebRequest& request, httplib::Response& response);

}  // namespace vorn::web
