#pragma once
// "/delete/<object>/<id>": deletes one record after checking the user's delete right, the
// user's row-level condition, and that the record is not a posted document.
#include "web/router.h"

namespace vorn::web {

void handleSafeDelete(const WebRequest& request, httplib::Response& response);

}  // namespace vorn::web
