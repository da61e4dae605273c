#pragma once
// The two file routes: "/static/" from the folder embedded in the program and "/uploads/"
// from data/uploads under the working directory. A path that would leave its folder is
// answered 404 and never touches anything outside it.
#include <optional>
#include <string>

#include "web/router.h"

namespace vorn::web {

inline constexpr const char* kUploadsDir = "data/uploads";

// The content type for a file name, chosen by its extension.
std::string ContentTypeFor(const std::string& name);

// The part of `path` after `prefix` when it names a file safely inside the folder: no
// "..", "." or empty piece, no leading "/", no backslash, colon or NUL.
std::optional<std::string> FileInFolder(const std::string& path, const std::string& prefix);

void handleStatic(const WebRequest& request, httplib::Response& response);
void handleUploads(const WebRequest& request, httplib::Response& response);

}  // namespace vorn::web
