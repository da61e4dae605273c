#pragma once
// "/api/v1/upload": stores one uploaded file under data/uploads, named by the nanosecond
// clock, and answers with the address "/uploads/" serves it under. The file is uploaded
// into a record (fields "object" and "id" beside "file") of an object with a file field,
// and only by a user who may save that record (record_access.h).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "web/router.h"

namespace vorn::web {

// Most bytes one upload may carry (its file parts together).
inline constexpr size_t kMaxUploadBytes = 10 * 1024 * 1024;

void HandleUpload(const WebRequest& request, httplib::Response& response);

// The first part of the multipart field `field` that carries a file (has a file name), or
// null.
const httplib::MultipartFormData* UploadedFile(const httplib::Request& request, const std::string& field);

// The extension a client's file name gives the stored file: from the last "." when no "/"
// or "\" follows it, lower-cased, kept only when it is a dot and ASCII letters or digits
// ("photo.JPG" gives ".jpg", "a.b/c" and "a." give nothing).
std::optional<std::string> UploadExtension(const std::string& client_name);

// Creates a new file in `dir` named `stamp` followed by `extension`; while that name is
// taken (another upload in the same nanosecond) the next stamp is tried, so no stored file
// is ever replaced. Returns the open descriptor and the name; the descriptor is -1 when no
// file could be created.
std::pair<int, std::string> CreateUploadFile(const std::filesystem::path& dir, const std::string& extension,
                                             int64_t stamp);

}  // namespace vorn::web
